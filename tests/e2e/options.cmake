# The programs' command lines and manual pages: --help, --version, a fault
# in the command line (status 64, nothing started), and a page that groff
# reads without a warning and that names every option --help lists.
add_test(NAME programs_e2e_command_line_and_man_pages
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/options_e2e.sh" "${PROJECT_VERSION}" "${PROJECT_BINARY_DIR}/man"
                 "$<TARGET_FILE:qm>" "$<TARGET_FILE:qm-script>" "$<TARGET_FILE:recorder-sim>"
                 "$<TARGET_FILE:qm-view>")
