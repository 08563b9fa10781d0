# The editor end to end: qm-script edits a download from recorder-sim and
# sends it back; the recorder's log and state show what was sent.
foreach(case computation-chart-header header-only)
  add_test(NAME editor_panels_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/editor_panels_e2e.sh" "$<TARGET_FILE:qm-script>"
                   "$<TARGET_FILE:recorder-sim>" ${case})
endforeach()
