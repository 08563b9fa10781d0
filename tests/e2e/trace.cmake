# The link trace: qm-script --trace against recorder-sim, no file without
# it, and the files it refuses.
foreach(case rs232-exchange off-by-default refused-files)
  add_test(NAME trace_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/trace_e2e.sh" "$<TARGET_FILE:qm-script>"
                   "$<TARGET_FILE:recorder-sim>" "$<TARGET_FILE:qm>" ${case})
endforeach()
