# The settings road end to end: qm-script against recorder-sim, the
# recorder's state compared before and after.
foreach(case round-trip-changed round-trip-full file-to-second-recorder)
  add_test(NAME settings_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/settings_e2e.sh" "$<TARGET_FILE:qm-script>"
                   "$<TARGET_FILE:recorder-sim>" ${case})
endforeach()
