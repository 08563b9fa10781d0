# Installing the build tree into a temporary prefix and running what was
# installed; building the Debian package and listing what it holds.  Both
# need the whole build (every installed target) done first.
foreach(case prefix package)
  add_test(NAME install_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/install_e2e.sh" "${CMAKE_COMMAND}" "${CMAKE_CPACK_COMMAND}"
                   "${PROJECT_BINARY_DIR}" "${PROJECT_VERSION}" ${case})
endforeach()
# Both install the same tree; one at a time.
set_tests_properties(install_e2e_prefix install_e2e_package PROPERTIES RESOURCE_LOCK qm_install_tree)
