# qm-script's script reader driving the whole program against the recorder
# emulator in the same process.
add_executable(fuzz_qm_script "${CMAKE_CURRENT_LIST_DIR}/fuzz_qm_script.cpp")
target_link_libraries(fuzz_qm_script PRIVATE qm_app qm_link_emulator)
target_compile_options(fuzz_qm_script PRIVATE -fsanitize=fuzzer)
target_link_options(fuzz_qm_script PRIVATE -fsanitize=fuzzer)
