# The card read-out under any recorder reply: directory, layout and samples.
add_executable(fuzz_card_readout "${CMAKE_CURRENT_LIST_DIR}/fuzz_card_readout.cpp")
target_link_libraries(fuzz_card_readout PRIVATE qm_memory)
target_compile_options(fuzz_card_readout PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_card_readout PRIVATE -fsanitize=fuzzer)

# The constants writer on a file of any bytes.
add_executable(fuzz_constants_file "${CMAKE_CURRENT_LIST_DIR}/fuzz_constants_file.cpp")
target_link_libraries(fuzz_constants_file PRIVATE qm_memory)
target_compile_options(fuzz_constants_file PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_constants_file PRIVATE -fsanitize=fuzzer)
