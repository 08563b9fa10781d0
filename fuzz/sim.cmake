# The recorder emulator's engine: command bytes on the serial line and
# through the GPIB adapter, setting files and card descriptions.
add_executable(fuzz_recorder_sim "${CMAKE_CURRENT_LIST_DIR}/fuzz_recorder_sim.cpp")
target_link_libraries(fuzz_recorder_sim PRIVATE qm_sim)
target_compile_options(fuzz_recorder_sim PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_recorder_sim PRIVATE -fsanitize=fuzzer)
