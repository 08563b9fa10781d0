# Live acquisition as the operator runs it: qm-script and recorder-sim as
# processes, a recording of minutes of recorder time (the script's virtual
# clock) into data files read back with Python's csv module, the same with
# the recorder's line pulled out and plugged in again part way, and the
# channel display's commands as the recorder logs them.
foreach(case recording unplug channel-display)
  add_test(NAME acquire_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/acquire_e2e.sh" "$<TARGET_FILE:qm-script>"
                   "$<TARGET_FILE:recorder-sim>" ${case})
  set_tests_properties(acquire_e2e_${case} PROPERTIES TIMEOUT 120)
endforeach()

# qm on an 80x24 terminal in tmux: the readings table, the chart and the
# set-up popup as the operator sees them.
find_program(QM_ACQUIRE_TMUX tmux REQUIRED)
add_test(NAME acquire_tmux_screens
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/acquire_tmux.sh" "$<TARGET_FILE:qm>" "$<TARGET_FILE:recorder-sim>")
set_tests_properties(acquire_tmux_screens PROPERTIES TIMEOUT 120)
