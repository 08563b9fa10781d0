# The memory menu and the constants writer as the operator runs them:
# qm-script and recorder-sim as processes, a read-out of 2000 samples of 30
# channels read back with Python's csv module, and constants sent from a
# data file of acquisition.
foreach(case readout readout-full-disk readout-stopped constants)
  add_test(NAME memory_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/memory_e2e.sh" "$<TARGET_FILE:qm-script>"
                   "$<TARGET_FILE:recorder-sim>" ${case})
  set_tests_properties(memory_e2e_${case} PROPERTIES TIMEOUT 120)
endforeach()

# qm on an 80x24 terminal in tmux: the memory menu, the read-out panel with
# the card's files listed and the progress popup during a read-out.
find_program(QM_MEMORY_TMUX tmux REQUIRED)
add_test(NAME memory_tmux_readout
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/memory_tmux.sh" "$<TARGET_FILE:qm>" "$<TARGET_FILE:recorder-sim>")
set_tests_properties(memory_tmux_readout PROPERTIES TIMEOUT 120)
