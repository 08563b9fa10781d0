# qm-script as the operator runs it: About and Exit, a broken resource file,
# a faulty script; the channel display choice against the recorder emulator.
foreach(case about broken-resource script-fault)
  add_test(NAME app_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/app_e2e.sh" "$<TARGET_FILE:qm-script>" ${case})
endforeach()
add_test(NAME app_e2e_link-to-recorder
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/app_e2e.sh" "$<TARGET_FILE:qm-script>" link-to-recorder
                 "$<TARGET_FILE:recorder-sim>")
