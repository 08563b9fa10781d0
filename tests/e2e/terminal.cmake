# qm itself in tmux: whole runs on a real terminal.
find_program(QM_TMUX tmux REQUIRED)
add_executable(terminal_tmux_test ${CMAKE_CURRENT_LIST_DIR}/terminal_tmux_test.cpp)
target_compile_definitions(terminal_tmux_test PRIVATE QM_BINARY="$<TARGET_FILE:qm>")
target_link_libraries(terminal_tmux_test PRIVATE qm_test_support GTest::gtest_main)
add_dependencies(terminal_tmux_test qm)
gtest_discover_tests(terminal_tmux_test PROPERTIES TIMEOUT 120)
