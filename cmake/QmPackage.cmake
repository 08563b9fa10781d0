# The Debian package: `cpack -G DEB` in a build tree (or the `package`
# target) makes qm_VERSION_ARCH.deb with the four programs in /usr/bin,
# VUVOR.UIR in /usr/share/qm, the manual pages and the README.  The
# programs find VUVOR.UIR from their own directory, so the package works
# whatever prefix the tree was configured with.  Its dependencies are those
# of the programs' shared libraries, as dpkg-shlibdeps (dpkg-dev) finds
# them; the binaries are stripped.

install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(QM_PACKAGE_MAINTAINER "The qm developers <qm@localhost>"
    CACHE STRING "The Debian package's Maintainer field")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qm)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator program for a multi-channel hybrid chart recorder")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The long description; the summary above is its first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "qm sets up the link to the recorder (RS-232 or GPIB), reads, edits, saves
and sends its settings, acquires live readings into comma-separated data
files with a readings table and a strip chart, reads out its memory and IC
card, writes computation constants from a file and drives its displays and
keys, on a terminal of 80x24.
.
qm-script runs the same program from a script, with a transcript of what
it shows; qm-view lists the runs of the data files and draws them as an
SVG chart; recorder-sim emulates the recorder on a pseudo-terminal.")
include(CPack)
