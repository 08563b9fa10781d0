# The link's own readers: the RS-232 status reply, and on GPIB the serial
# poll's answer, the line ends of a reply and the escaping of what is sent.
add_executable(fuzz_link_replies "${CMAKE_CURRENT_LIST_DIR}/fuzz_link_replies.cpp")
target_link_libraries(fuzz_link_replies PRIVATE qm_link util)
target_compile_options(fuzz_link_replies PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_link_replies PRIVATE -fsanitize=fuzzer)
