# The programs' command lines: --help, --version and a fault in the command
# line (status 64, nothing started).
add_test(NAME options_e2e_help_version_usage
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/options_e2e.sh" "${PROJECT_VERSION}"
                 "$<TARGET_FILE:qm>" "$<TARGET_FILE:qm-script>" "$<TARGET_FILE:recorder-sim>")
