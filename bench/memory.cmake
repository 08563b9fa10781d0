# The card read-out of 2000 samples of 30 channels against recorder-sim at
# 9600 baud, against the wire time of the bytes exchanged.  It runs
# recorder-sim through the test helper, so it needs the test build.
if(TARGET qm_test_support)
  find_package(benchmark REQUIRED)
  add_executable(bench_memory "${CMAKE_CURRENT_LIST_DIR}/memory_bench.cpp")
  target_link_libraries(bench_memory PRIVATE qm_memory qm_sim qm_test_support benchmark::benchmark)
endif()
