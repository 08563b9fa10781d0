# The terminal backend: its drawing, keys and file chooser on the cell buffer
# (no terminal needed), and whole runs of qm in tmux.
if(TARGET qm_terminal)
  add_executable(terminal_test
    ${PROJECT_SOURCE_DIR}/tests/toolkit/terminal_cells_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/toolkit/terminal_ui_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/toolkit/terminal_chooser_test.cpp
  )
  target_link_libraries(terminal_test PRIVATE qm_terminal GTest::gtest_main)
  gtest_discover_tests(terminal_test)
endif()
