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
