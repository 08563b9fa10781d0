# The settings road end to end: qm-script against recorder-sim, the
# recorder's state compared before and after.
foreach(case round-trip-changed round-trip-full file-to-second-recorder save-full-disk compare)
  add_test(NAME settings_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/settings_e2e.sh" "$<TARGET_FILE:qm-script>"
                   "$<TARGET_FILE:recorder-sim>" ${case})
endforeach()

# qm on an 80x24 terminal in tmux: the settings menu, the progress panel
# during a send and the refused commands' list.
find_program(QM_SETTINGS_TMUX tmux REQUIRED)
add_test(NAME settings_tmux_send
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/settings_tmux.sh" "$<TARGET_FILE:qm>" "$<TARGET_FILE:recorder-sim>")
set_tests_properties(settings_tmux_send PROPERTIES TIMEOUT 120)
