# The settings editor against recorder-sim: qm-script downloads, the
# operator edits a span and an alarm setpoint of channel 3 and sends
# (edit-and-send); qm in tmux at 80x24 (terminal).
add_test(NAME editor_e2e_edit-and-send
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/editor_e2e.sh" edit-and-send "$<TARGET_FILE:qm-script>"
                 "$<TARGET_FILE:recorder-sim>")
find_program(QM_TMUX tmux REQUIRED)
add_test(NAME editor_e2e_terminal
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/editor_e2e.sh" terminal "$<TARGET_FILE:qm>"
                 "$<TARGET_FILE:recorder-sim>")
