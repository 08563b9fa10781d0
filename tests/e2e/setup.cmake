# scripts/setup.sh, the set-up both README commands run first, against a
# stubbed package manager.
add_test(NAME setup_script_installs_what_is_missing
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/setup_e2e.sh" "${PROJECT_SOURCE_DIR}/scripts/setup.sh")
