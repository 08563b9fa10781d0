# qm-view end to end: its chart of two runs the test writes, read as XML and
# rendered (rsvg-convert, skipped where it is missing), and a recording
# across midnight made by qm-script against recorder-sim, read back as one
# run.
foreach(case chart recording)
  add_test(NAME view_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/view_e2e.sh" "$<TARGET_FILE:qm-view>" "$<TARGET_FILE:qm-script>"
                   "$<TARGET_FILE:recorder-sim>" ${case})
  set_tests_properties(view_e2e_${case} PROPERTIES TIMEOUT 120 SKIP_RETURN_CODE 77)
endforeach()

# qm-view browsing on an 80x24 terminal in tmux.
find_program(QM_VIEW_TMUX tmux REQUIRED)
add_test(NAME view_tmux_browse COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/view_tmux.sh" "$<TARGET_FILE:qm-view>")
set_tests_properties(view_tmux_browse PROPERTIES TIMEOUT 120)
