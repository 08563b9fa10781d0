# The recorder link against recorder-sim at 9600 baud, against the wire time
# of the bytes exchanged.  It runs recorder-sim through the test helper, so it
# needs the test build.
if(TARGET qm_test_support)
  find_package(benchmark REQUIRED)
  add_executable(bench_link "${CMAKE_CURRENT_LIST_DIR}/link_bench.cpp")
  target_link_libraries(bench_link PRIVATE qm_link qm_test_support benchmark::benchmark)
endif()

# The link trace's cost per traced line, on a transport that does nothing
# else.
if(TARGET qm_test_support)
  add_executable(bench_link_trace "${CMAKE_CURRENT_LIST_DIR}/link_trace_bench.cpp")
  target_link_libraries(bench_link_trace PRIVATE qm_link qm_test_support benchmark::benchmark)
endif()
