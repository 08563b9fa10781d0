# Pacing of recorder-sim's output against the wire time of its baud rate.
# It runs recorder-sim through the test helper, so it needs the test build.
if(TARGET qm_test_support)
  find_package(benchmark REQUIRED)
  add_executable(bench_sim_pacing "${CMAKE_CURRENT_LIST_DIR}/sim_pacing.cpp")
  target_link_libraries(bench_sim_pacing PRIVATE qm_test_support benchmark::benchmark)
endif()
