# qm-view's reader on any two files in a directory, and the chart of what it
# finds.
add_executable(fuzz_view_reader "${CMAKE_CURRENT_LIST_DIR}/fuzz_view_reader.cpp")
target_link_libraries(fuzz_view_reader PRIVATE qm_view)
target_compile_options(fuzz_view_reader PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_view_reader PRIVATE -fsanitize=fuzzer)
