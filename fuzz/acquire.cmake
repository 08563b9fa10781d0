# The measurement reply through the acquisition into the history and the
# data file.
add_executable(fuzz_measurement "${CMAKE_CURRENT_LIST_DIR}/fuzz_measurement.cpp")
target_link_libraries(fuzz_measurement PRIVATE qm_acquire)
target_compile_options(fuzz_measurement PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_measurement PRIVATE -fsanitize=fuzzer)
