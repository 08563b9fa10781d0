# The settings download and the sending of a saved setting file against
# recorder-sim at 9600 baud, against the wire time of the bytes exchanged.
# It runs recorder-sim through the test helper, so it needs the test build.
if(TARGET qm_test_support)
  find_package(benchmark REQUIRED)
  add_executable(bench_settings "${CMAKE_CURRENT_LIST_DIR}/settings_bench.cpp")
  target_link_libraries(bench_settings PRIVATE qm_settings qm_sim qm_test_support benchmark::benchmark)
endif()
