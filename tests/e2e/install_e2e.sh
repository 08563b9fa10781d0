#!/usr/bin/env bash
# The build tree as a user gets it.
#   prefix   cmake --install into a temporary prefix: the files where they
#            belong; the installed qm-script, run from an empty directory
#            against the installed recorder-sim, finds VUVOR.UIR in the
#            prefix's share/qm (a broken copy there is the one it reports).
#   package  cpack builds the Debian package: its name, version and
#            declared dependencies, exactly the files it holds (owned by
#            root), and the programs unpacked from it run.
# Usage: install_e2e.sh CMAKE CPACK BUILD_DIR VERSION CASE
set -u
cmake=$1
cpack=$2
build=$3
version=$4
case=$5
fail() {
  echo "FAIL ($case): $*"
  for f in log.txt out.txt err.txt sim.err; do [ -f "$f" ] && { echo "-- $f:"; cat "$f"; }; done
  exit 1
}
source "$(dirname "$0")/e2e_common.sh"

installed_files='bin/qm
bin/qm-script
bin/qm-view
bin/recorder-sim
share/doc/qm/README.md
share/man/man1/qm-script.1.gz
share/man/man1/qm-view.1.gz
share/man/man1/qm.1.gz
share/man/man1/recorder-sim.1.gz
share/qm/VUVOR.UIR'

# About opened and closed, the channel display (the link to the recorder)
# opened and left, then Exit.
about_and_link='event 0\nexpect open 35\nevent 12\nevent 4\nexpect popup 11\nevent 2\nevent 7\n'

case $case in
  prefix)
    prefix=$work/prefix
    "$cmake" --install "$build" --prefix "$prefix" >log.txt 2>&1 || fail "cmake --install failed"
    files=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
    [ "$files" = "$installed_files" ] || fail "installed files: $files"
    for page in "$prefix"/share/man/man1/*.gz; do gzip -t "$page" || fail "$page is no gzip file"; done
    mkdir run && cd run || exit 1
    sim=$prefix/bin/recorder-sim
    qm=$prefix/bin/qm-script
    start_recorder --baud 0 --log sim.log
    printf "$about_and_link" >../script.txt
    timeout 100 "$qm" <../script.txt >out.txt 2>err.txt || fail "installed qm-script: status $?"
    grep -q '^message' out.txt && fail "a message was shown"
    grep -qx 'STATUS' sim.log || fail "the recorder was not asked for its status"
    # The copy in share/qm is the one read: broken, it is the one reported.
    echo 'no such line' >>"$prefix/share/qm/VUVOR.UIR"
    timeout 100 "$qm" </dev/null >out.txt 2>err.txt
    status=$?
    [ $status -eq 1 ] || fail "broken VUVOR.UIR: status $status, expected 1"
    grep -q "^resource \"$prefix/bin/../share/qm/VUVOR.UIR:[0-9]*: " out.txt || fail "not the prefix's VUVOR.UIR"
    ;;
  package)
    "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >log.txt 2>&1 || fail "cpack failed"
    deb=$work/pkg/qm_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || fail "no $deb: $(ls "$work/pkg")"
    [ "$(dpkg-deb -f "$deb" Package)" = qm ] || fail "package name"
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
    depends=$(dpkg-deb -f "$deb" Depends)
    for library in libc6 libncursesw6 libstdc++6; do
      grep -q "\\b$library\\b" <<<"$depends" || fail "Depends lacks $library: $depends"
    done
    dpkg-deb -c "$deb" >out.txt || fail "dpkg-deb -c failed"
    files=$(awk '$1 !~ /^d/ { print $6 }' out.txt | sed 's|^\./usr/||' | sort)
    [ "$files" = "$installed_files" ] || fail "packaged files: $files"
    awk '$2 != "root/root" { exit 1 }' out.txt || fail "files not owned by root"
    dpkg-deb -x "$deb" root || fail "dpkg-deb -x failed"
    mkdir run && cd run || exit 1
    [ "$("$work/root/usr/bin/qm-script" --version)" = "qm-script $version" ] || fail "unpacked qm-script --version"
    printf 'event 0\nexpect open 35\nevent 12\nevent 7\n' | timeout 100 "$work/root/usr/bin/qm-script" >out.txt 2>err.txt ||
      fail "unpacked qm-script: status $?"
    ;;
  *) fail "unknown case" ;;
esac
echo "ok ($case)"
