# The configuration file loader (qm.cfg from arbitrary bytes).
add_executable(fuzz_config "${CMAKE_CURRENT_LIST_DIR}/fuzz_config.cpp")
target_link_libraries(fuzz_config PRIVATE qm_app)
target_compile_options(fuzz_config PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_config PRIVATE -fsanitize=fuzzer)
