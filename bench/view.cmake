# qm-view's reader on runs of 60 channels at 2 s (1 h in one file, 10 h in
# three), the chart of the 10 h run, and a key of its browsing from the key
# to the screen drawn: time, peak heap and the runs' size.
find_package(benchmark REQUIRED)
add_executable(bench_view "${CMAKE_CURRENT_LIST_DIR}/view_bench.cpp")
target_link_libraries(bench_view PRIVATE qm_view qm_terminal qm_fmt benchmark::benchmark)
