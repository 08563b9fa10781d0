# The end-to-end paths over the network: recorder-sim on a free TCP port of
# loopback, as a serial device server or a LAN GPIB adapter, and qm-script
# reaching it through --port: a settings round trip, an acquisition whose
# connection is dropped and restored part way, and a card read-out over
# GPIB.  The same scripts and checks as on the pseudo-terminal.
add_test(NAME network_e2e_settings-round-trip
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/settings_e2e.sh" "$<TARGET_FILE:qm-script>"
                 "$<TARGET_FILE:recorder-sim>" round-trip-changed tcp)
add_test(NAME network_e2e_acquire-unplug
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/acquire_e2e.sh" "$<TARGET_FILE:qm-script>"
                 "$<TARGET_FILE:recorder-sim>" unplug tcp)
add_test(NAME network_e2e_memory-readout-gpib
         COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/memory_e2e.sh" "$<TARGET_FILE:qm-script>"
                 "$<TARGET_FILE:recorder-sim>" readout gpib-tcp)
set_tests_properties(network_e2e_settings-round-trip network_e2e_acquire-unplug network_e2e_memory-readout-gpib
                     PROPERTIES TIMEOUT 120)
