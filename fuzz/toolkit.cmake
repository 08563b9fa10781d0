# The resource file loader (VUVOR.UIR is read from the current directory).
add_executable(fuzz_resource "${CMAKE_CURRENT_LIST_DIR}/fuzz_resource.cpp")
target_link_libraries(fuzz_resource PRIVATE qm_toolkit)
target_compile_options(fuzz_resource PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_resource PRIVATE -fsanitize=fuzzer)
