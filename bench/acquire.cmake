# One acquisition step while no reading is due, against a bare clock read.
find_package(benchmark REQUIRED)
add_executable(bench_acquire "${CMAKE_CURRENT_LIST_DIR}/acquire_bench.cpp")
target_link_libraries(bench_acquire PRIVATE qm_acquire benchmark::benchmark)
