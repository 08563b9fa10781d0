# qm-script as the operator runs it: About and Exit, a broken resource file,
# a faulty script; the channel display choice against the recorder emulator.
foreach(case about broken-resource script-fault)
  add_test(NAME app_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/app_e2e.sh" "$<TARGET_FILE:qm-script>" ${case})
endforeach()
add_test(NAME app_e2e_link-to-recorder
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/app_e2e.sh" "$<TARGET_FILE:qm-script>" link-to-recorder
                 "$<TARGET_FILE:recorder-sim>")

# qm in tmux whose terminal goes away (the tmux server ends): qm ends as Exit
# does, by itself and soon, at the main panel and while it records.
find_program(QM_APP_TMUX tmux REQUIRED)
foreach(case main-panel recording)
  add_test(NAME app_tmux_terminal-gone_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/terminal_gone_tmux.sh" "$<TARGET_FILE:qm>"
                   "$<TARGET_FILE:recorder-sim>" ${case})
  set_tests_properties(app_tmux_terminal-gone_${case} PROPERTIES TIMEOUT 60)
endforeach()
