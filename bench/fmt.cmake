# The format engine against the C library on the program's own formats.
find_package(benchmark REQUIRED)
add_executable(bench_fmt "${CMAKE_CURRENT_LIST_DIR}/fmt_bench.cpp" "${CMAKE_CURRENT_LIST_DIR}/fmt_pairs_reading.cpp"
                         "${CMAKE_CURRENT_LIST_DIR}/fmt_pairs_reply.cpp" "${CMAKE_CURRENT_LIST_DIR}/fmt_pairs_settings.cpp")
target_link_libraries(bench_fmt PRIVATE qm_fmt benchmark::benchmark)
