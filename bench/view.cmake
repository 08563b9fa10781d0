# qm-view's reader on runs of 60 channels at 2 s (1 h in one file, 10 h in
# three), and the chart of the 10 h run: time, peak heap and the runs' size.
find_package(benchmark REQUIRED)
add_executable(bench_view "${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp")
target_link_libraries(bench_view PRIVATE qm_view qm_fmt benchmark::benchmark)
