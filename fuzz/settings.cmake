# The settings line parser (lines from the recorder and from setting files).
add_executable(fuzz_settings_line "${CMAKE_CURRENT_LIST_DIR}/fuzz_settings_line.cpp")
target_link_libraries(fuzz_settings_line PRIVATE qm_settings)
target_compile_options(fuzz_settings_line PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_settings_line PRIVATE -fsanitize=fuzzer)

# The recorder's settings listings through the download and the save.
add_executable(fuzz_listing "${CMAKE_CURRENT_LIST_DIR}/fuzz_listing.cpp")
target_link_libraries(fuzz_listing PRIVATE qm_settings)
target_compile_options(fuzz_listing PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_listing PRIVATE -fsanitize=fuzzer)

# A setting file of any bytes, read for editing and sent.
add_executable(fuzz_setting_file "${CMAKE_CURRENT_LIST_DIR}/fuzz_setting_file.cpp")
target_link_libraries(fuzz_setting_file PRIVATE qm_settings)
target_compile_options(fuzz_setting_file PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_setting_file PRIVATE -fsanitize=fuzzer)
