# qm-script with qm.cfg and the communication panel: a first start writes the
# file at Exit and the next start reads it back; a directory that takes no
# file still ends normally; the channel display without a recorder; a file
# whose GPIB address and partial option the program cannot use.
foreach(case first-start-and-reload unwritable-directory channel-display-without-recorder
        repaired-address-and-partial-option)
  add_test(NAME config_e2e_${case}
           COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/config_e2e.sh" "$<TARGET_FILE:qm-script>" ${case})
endforeach()
