# qm on an 80x24 terminal in tmux: the keys that are the same everywhere,
# and Esc or Ctrl-C stopping a card read-out and a send part way.
find_program(QM_KEYS_TMUX tmux REQUIRED)
add_test(NAME keys_tmux_stop_and_leave
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/keys_tmux.sh" "$<TARGET_FILE:qm>" "$<TARGET_FILE:recorder-sim>")
set_tests_properties(keys_tmux_stop_and_leave PROPERTIES TIMEOUT 120)
