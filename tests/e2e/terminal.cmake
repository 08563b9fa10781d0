# The terminal backend: its drawing, keys and file chooser on the cell buffer
# (no terminal needed), and whole runs of qm in tmux.
if(TARGET qm_terminal)
  add_executable(terminal_test
    ${PROJECT_SOURCE_DIR}/tests/toolkit/terminal_cells_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/toolkit/terminal_ui_test.cpp
    ${PROJECT_SOURCE_DIR}/tests/toolkit/terminal_chooser_test.cpp
  )
  target_link_libraries(terminal_test PRIVATE qm_terminal qm_test_support GTest::gtest_main)
  gtest_discover_tests(terminal_test)
endif()

if(TARGET qm)
  find_program(QM_TMUX tmux REQUIRED)
  add_executable(terminal_tmux_test ${CMAKE_CURRENT_LIST_DIR}/terminal_tmux_test.cpp)
  target_compile_definitions(terminal_tmux_test PRIVATE QM_BINARY="$<TARGET_FILE:qm>")
  target_link_libraries(terminal_tmux_test PRIVATE GTest::gtest_main)
  add_dependencies(terminal_tmux_test qm)
  gtest_discover_tests(terminal_tmux_test PROPERTIES TIMEOUT 120)
endif()
