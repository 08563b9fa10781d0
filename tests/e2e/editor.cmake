# qm-script and recorder-sim as the operator runs them: the recorder's
# settings downloaded, a span and an alarm setpoint of channel 3 edited in
# the settings editor, and the edit sent.
add_test(NAME editor_e2e_edit-and-send
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/editor_e2e.sh" "$<TARGET_FILE:qm-script>"
                 "$<TARGET_FILE:recorder-sim>")
