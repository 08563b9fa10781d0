# The format engine against the C library on the program's own lines.
find_package(benchmark REQUIRED)
add_executable(bench_fmt "${CMAKE_CURRENT_LIST_DIR}/fmt_bench.cpp")
target_link_libraries(bench_fmt PRIVATE qm_fmt benchmark::benchmark)
