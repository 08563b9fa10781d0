# Fuzz targets of the format engine: memory formatting and scanning, and file scans.
foreach(target fuzz_format fuzz_format_file)
  add_executable(${target} "${CMAKE_CURRENT_LIST_DIR}/${target}.cpp")
  target_link_libraries(${target} PRIVATE qm_fmt)
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
