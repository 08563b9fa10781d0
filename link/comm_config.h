// CommConfig: the operator's choices that survive between runs (how to reach
// the recorder, the relay and partial options the recorder has, the
// temperature unit and the live-acquisition choices).
//
// Contract
// - One program-wide instance, commConfig, read and written directly by the
//   modules that use it.  It starts all zero; the configuration file loader
//   (app/config.h) fills it at start-up, with CommConfigDefaults() when there
//   is no configuration file.
// - The tables turn the serial choices into the arguments of the link.
// - Declared here, below the link, because the link, the settings and the
//   acquisition all read it; loading, saving and the communication panel live
//   in app/.
#pragma once

#include <array>
#include <cstdint>

struct CommConfig {
  int16_t interface = 0;          // 0 RS-232, 1 GPIB
  int16_t baudIndex = 0;          // index 0..5 into BAUD_RATES
  int16_t dataBits = 0;           // 7 or 8
  int16_t stopBits = 0;           // 1 or 2
  int16_t parity = 0;             // 0 none, 1 odd, 2 even
  int16_t port = 0;               // serial port 1..4
  int16_t gpibAddress = 0;        // GPIB primary address, GPIB_ADDRESS_MIN..MAX
  int16_t temperatureUnit = 0;    // 0 Celsius, 1 Fahrenheit
  std::array<int16_t, 8> graphedChannels{};  // 1..60, 0 for an empty slot
  int16_t samplesPerFile = 0;     // readings per data file, SAMPLES_PER_FILE_MIN..MAX
  int16_t internalRelayOption = 0;  // 0 none, 1 relays 1-2, 2 relays 1-12
  int16_t externalRelayOption = 0;  // 0 none, 1 relays 1-30, 2 relays 1-60
  int16_t chartFullScale = 0;     // upper end of the live chart's vertical range
  int16_t partialOption = 0;      // 0 or 1
  int16_t scalingChannel = 0;     // graphed channel whose scale the chart uses, 0 none
  double sampleRate = 0;          // seconds between readings, SAMPLE_RATE_MIN..MAX
};

inline constexpr int16_t INTERFACE_RS232 = 0;
inline constexpr int16_t INTERFACE_GPIB = 1;

// The ranges the operator may choose from (the communication panel refuses,
// and the configuration loader repairs, a value outside them).
inline constexpr int16_t GPIB_ADDRESS_MIN = 0;
inline constexpr int16_t GPIB_ADDRESS_MAX = 15;
inline constexpr int16_t SAMPLES_PER_FILE_MIN = 60;
inline constexpr int16_t SAMPLES_PER_FILE_MAX = 8000;
inline constexpr double SAMPLE_RATE_MIN = 2.0;     // seconds between readings
inline constexpr double SAMPLE_RATE_MAX = 36000.0;

inline constexpr std::array<int32_t, 6> BAUD_RATES = {300, 600, 1200, 2400, 4800, 9600};
// Indexed by port - 1 (ports 1..4).
inline constexpr std::array<int16_t, 4> SERIAL_PORT_ADDRESSES = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
inline constexpr std::array<int16_t, 4> SERIAL_PORT_IRQS = {4, 3, 3, 3};

// The values of a first start without a configuration file.
inline CommConfig CommConfigDefaults() {
  CommConfig c;
  c.interface = INTERFACE_RS232;
  c.baudIndex = 5;
  c.dataBits = 8;
  c.stopBits = 1;
  c.parity = 0;
  c.port = 2;
  c.gpibAddress = 1;
  c.temperatureUnit = 1;
  c.graphedChannels = {1, 2, 3, 4, 5, 6, 7, 8};
  c.samplesPerFile = 200;
  c.internalRelayOption = 0;
  c.externalRelayOption = 0;
  c.chartFullScale = 150;
  c.partialOption = 0;
  c.scalingChannel = 1;
  c.sampleRate = 2.0;
  return c;
}

extern CommConfig commConfig;
