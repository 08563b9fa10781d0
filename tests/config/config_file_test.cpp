// qm.cfg: defaults without a file, the byte layout of a save, the round
// trip, short files, fields a file may not hold, and failed saves.
#include "app/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/toolkit/scripted.h"
#include "link/comm_config.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace {

// The file as the layout defines it, built by hand: 16-bit little-endian
// integers, then the rate as a little-endian IEEE double.
class Layout {
 public:
  // The cast to unsigned comes first, so the mask and shift work on the plain two's-complement
  // bits and a negative value keeps its pattern. 7999 is 0x1F3F and goes out as 3F 1F; -1 goes out
  // as FF FF. Returning the object lets FileOf chain its fields.
  Layout& Int(int16_t v) {
    auto u = static_cast<uint16_t>(v);
    bytes_ += static_cast<char>(u & 0xFF);
    bytes_ += static_cast<char>(u >> 8);
    return *this;
  }
  // The copy through memcpy takes the bits of the double without breaking the aliasing rules. The
  // shifts then put the lowest byte first whatever the byte order of the host: 2.0 is
  // 0x4000000000000000, so it gives seven zero bytes and then 40.
  Layout& Real(double v) {
    uint64_t u = 0;
    std::memcpy(&u, &v, sizeof u);
    for (int i = 0; i < 8; ++i) bytes_ += static_cast<char>((u >> (8 * i)) & 0xFF);
    return *this;
  }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The order of the calls is the file's layout, kept apart from SaveConfig so that a field moved or
// resized there shows up as a difference. It comes to 22 integers of 2 bytes (6 + 2 + 8 channels +
// 4 + 2), 44 bytes, and the 8 of the rate: 52.
std::string FileOf(const CommConfig& c) {
  Layout l;
  l.Int(c.interface).Int(c.baudIndex).Int(c.dataBits).Int(c.stopBits).Int(c.parity).Int(c.port);
  l.Int(c.gpibAddress).Int(c.temperatureUnit);
  for (int16_t ch : c.graphedChannels) l.Int(ch);
  l.Int(c.samplesPerFile).Int(c.internalRelayOption).Int(c.externalRelayOption).Int(c.chartFullScale);
  l.Int(c.partialOption).Int(c.scalingChannel).Real(c.sampleRate);
  return l.bytes();
}

// A configuration in which every field differs from its default and from 0.
CommConfig Unusual() {
  CommConfig c;
  c.interface = 1;
  c.baudIndex = 3;
  c.dataBits = 7;
  c.stopBits = 2;
  c.parity = 2;
  c.port = 4;
  c.gpibAddress = 14;
  // The default here is 1, so 0 is the value that tells a loaded unit from a defaulted one.
  c.temperatureUnit = 0;
  // The eight values are distinct, so two swapped entries are noticed, and they include both ends
  // of the accepted range, 0 and 60.
  c.graphedChannels = {60, 0, 31, 7, 59, 2, 13, 44};
  c.samplesPerFile = 7999;
  c.internalRelayOption = 2;
  c.externalRelayOption = 1;
  c.chartFullScale = 1750;
  c.partialOption = 1;
  c.scalingChannel = 31;
  // A third has no finite binary form, so it fills the low bits of the mantissa. A rate that
  // passed through a float or a few decimal digits on its way would come back different.
  c.sampleRate = 1234.0625 + 1.0 / 3.0;
  return c;
}

// Field by field, the rate by its bits.
void ExpectSame(const CommConfig& a, const CommConfig& b) {
  // These are EXPECTs and not ASSERTs, so one run reports all the fields that differ, not just the
  // first.
  EXPECT_EQ(a.interface, b.interface);
  EXPECT_EQ(a.baudIndex, b.baudIndex);
  EXPECT_EQ(a.dataBits, b.dataBits);
  EXPECT_EQ(a.stopBits, b.stopBits);
  EXPECT_EQ(a.parity, b.parity);
  EXPECT_EQ(a.port, b.port);
  EXPECT_EQ(a.gpibAddress, b.gpibAddress);
  EXPECT_EQ(a.temperatureUnit, b.temperatureUnit);
  EXPECT_EQ(a.graphedChannels, b.graphedChannels);
  EXPECT_EQ(a.samplesPerFile, b.samplesPerFile);
  EXPECT_EQ(a.internalRelayOption, b.internalRelayOption);
  EXPECT_EQ(a.externalRelayOption, b.externalRelayOption);
  EXPECT_EQ(a.chartFullScale, b.chartFullScale);
  EXPECT_EQ(a.partialOption, b.partialOption);
  EXPECT_EQ(a.scalingChannel, b.scalingChannel);
  // Comparing bits is stricter than ==: it tells 0.0 from -0.0, and a NaN matches only a NaN of
  // the same pattern.
  EXPECT_EQ(std::memcmp(&a.sampleRate, &b.sampleRate, sizeof(double)), 0) << a.sampleRate << " vs " << b.sampleRate;
}

// Runs SaveConfig under the scripted backend and gives its transcript.
std::string SaveShowing() {
  // The save takes whatever commConfig holds and goes to the current directory, so a caller sets
  // both up first. The script is empty because a save asks for no input; what remains in the
  // transcript is what the save showed, and an empty transcript means it reported nothing.
  toolkit::ScriptOutcome outcome = toolkit::RunScript("", [] {
    SaveConfig();
    return 0;
  });
  EXPECT_EQ(outcome.error, "");
  return outcome.transcript;
}

// The names in the current directory, in order.
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  // A directory iterator gives its entries in no set order, so they are sorted before a test
  // compares them with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// Compared with the whole transcript, so a second message or any other output fails the test too.
constexpr const char* SAVE_FAILED = "message \"Cannot save configuration to disk\"\n";

TEST(ConfigFile, WithoutAFileTheFirstStartUsesTheDefaults) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  // The fill makes a field that LoadConfig leaves alone stand out: a 16-bit one would read 0x5A5A,
  // 23130, which is no default. The cast to void* tells the compiler that overwriting the object's
  // raw bytes is intended.
  std::memset(static_cast<void*>(&commConfig), 0x5A, sizeof commConfig);
  LoadConfig();
  const CommConfig& c = commConfig;
  EXPECT_EQ(c.interface, INTERFACE_RS232);
  EXPECT_EQ(c.port, 2);
  // The index is looked up in the table, so this holds the default to 9600 baud even if the table
  // is reordered.
  EXPECT_EQ(BAUD_RATES[static_cast<size_t>(c.baudIndex)], 9600);
  EXPECT_EQ(c.dataBits, 8);
  EXPECT_EQ(c.parity, 0);
  EXPECT_EQ(c.stopBits, 1);
  EXPECT_EQ(c.gpibAddress, 1);
  EXPECT_EQ(c.sampleRate, 2.0);
  EXPECT_EQ(c.samplesPerFile, 200);
  // The outer parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(c.graphedChannels, (std::array<int16_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(c.scalingChannel, 1);
  EXPECT_EQ(c.temperatureUnit, 1);
  EXPECT_EQ(c.internalRelayOption, 0);
  EXPECT_EQ(c.externalRelayOption, 0);
  EXPECT_EQ(c.chartFullScale, 150);
  EXPECT_EQ(c.partialOption, 0);
  EXPECT_FALSE(std::filesystem::exists("qm.cfg")) << "loading writes nothing";
}

TEST(ConfigFile, SaveWritesTheFiftyTwoByteLayoutAndLoadGivesEveryFieldBack) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  const CommConfig saved = Unusual();
  commConfig = saved;
  EXPECT_EQ(SaveShowing(), "");
  std::string bytes = qmtest::ReadFile("qm.cfg");
  ASSERT_EQ(bytes.size(), static_cast<size_t>(CONFIG_FILE_SIZE));
  EXPECT_EQ(bytes, FileOf(saved));
  EXPECT_EQ(Names(), std::vector<std::string>{"qm.cfg"}) << "the temporary file is renamed, not left behind";

  // Clears the global before the load; otherwise a LoadConfig that did nothing would still compare
  // equal to what was saved.
  commConfig = CommConfig{};
  LoadConfig();
  ExpectSame(commConfig, saved);

  // Saving what was loaded gives the same bytes again.
  SaveShowing();
  EXPECT_EQ(qmtest::ReadFile("qm.cfg"), bytes);
}

TEST(ConfigFile, SaveReplacesAnOlderLongerFile) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  // 200 bytes against the 52 of a save: writing over the old file without cutting it would leave
  // 148 bytes of 7F at the end.
  qmtest::WriteFile("qm.cfg", std::string(200, '\x7F'));
  commConfig = CommConfigDefaults();
  EXPECT_EQ(SaveShowing(), "");
  EXPECT_EQ(qmtest::ReadFile("qm.cfg"), FileOf(CommConfigDefaults()));
}

TEST(ConfigFile, ShortFileLeavesTheFieldsItLacksAtZero) {
  // What a file of each length gives: the fields it holds, zeros for the
  // rest, except where a zero would break the link or the acquisition
  // (data bits, stop bits, port, samples per file, chart full scale, rate
  // take their default).
  const CommConfig full = Unusual();
  const std::string bytes = FileOf(full);
  struct Case {
    size_t length;
    // Two bytes make one field, so this is length / 2 up to the 22 integers there are.
    int heldInts;  // 16-bit fields the file holds, in file order
    bool rateHeld;
  };
  // The lengths cut the layout at telling places: 10 stops before the port, 26 after the fifth
  // graphed channel, 34 just after samples per file, and 44 before the rate. With 51 bytes the
  // rate lacks its last byte and counts as absent.
  const Case cases[] = {{0, 0, false}, {10, 5, false}, {16, 8, false}, {26, 13, false},
                        {34, 17, false}, {44, 22, false}, {51, 22, false}, {52, 22, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE("file of " + std::to_string(k.length) + " bytes");
    qmtest::WorkDir dir;
    ASSERT_TRUE(dir.Ok());
    qmtest::WriteFile("qm.cfg", bytes.substr(0, k.length));
    // Starting from the defaults shows up a missing field that the load merely skips: the GPIB
    // address would stay 1 where 0 is expected.
    commConfig = CommConfigDefaults();
    LoadConfig();

    int16_t expected[22];
    int16_t fileInts[22];
    // Takes the expected integers straight from the file's bytes in host order, which matches the
    // layout on a little-endian machine.
    std::memcpy(fileInts, bytes.data(), sizeof fileInts);
    for (int i = 0; i < 22; ++i) expected[i] = i < k.heldInts ? fileInts[i] : 0;
    const CommConfig& c = commConfig;
    // Listed in file order, because one index serves this array, the file's integers and the table
    // of defaults.
    const int16_t got[22] = {c.interface, c.baudIndex, c.dataBits, c.stopBits, c.parity, c.port,
                             c.gpibAddress, c.temperatureUnit, c.graphedChannels[0], c.graphedChannels[1],
                             c.graphedChannels[2], c.graphedChannels[3], c.graphedChannels[4],
                             c.graphedChannels[5], c.graphedChannels[6], c.graphedChannels[7],
                             c.samplesPerFile, c.internalRelayOption, c.externalRelayOption, c.chartFullScale,
                             c.partialOption, c.scalingChannel};
    // Zeros that would index a ring or table out of range, stall the
    // schedule or leave the chart no height take the default instead.
    const int16_t defaultsForZero[22] = {0, 0, 8, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 0, 150, 0, 0};
    for (int i = 0; i < 22; ++i) {
      // With the 10-byte file, field 4 (parity) comes from the file as 2, field 5 (port) is
      // missing and takes 2 from the table, and field 6 (GPIB address) is missing and stays 0.
      int16_t want = (i < k.heldInts) ? expected[i] : defaultsForZero[i];
      EXPECT_EQ(got[i], want) << "16-bit field " << i;
    }
    EXPECT_EQ(c.sampleRate, k.rateHeld ? full.sampleRate : 2.0);
  }
}

TEST(ConfigFile, FieldsAFileMayNotHoldTakeTheirDefaults) {
  // Each case puts values into an otherwise sound file (`put`) and says what
  // the loaded configuration then differs in from that sound file (`fix`).
  const CommConfig sound = Unusual();
  using Edit = void (*)(CommConfig&);
  // The lambdas capture nothing and so convert to plain function pointers. `put` edits the file's
  // configuration and `fix` the expected one, both starting from the same sound copy, so a bad
  // field that disturbed its neighbours would fail the comparison.
  struct Case {
    const char* what;
    Edit put;
    Edit fix;
  };
  // The ends of every range are kept as they are.
  const Edit rangeEnds = [](CommConfig& c) {
    // Used as both `put` and `fix`, so what is expected is exactly what was written. The
    // neighbours just outside are refused by cases below: 59 samples, channel 61, address 16, a
    // rate of 36000.5.
    c.samplesPerFile = 60;
    c.graphedChannels[1] = 60;
    c.scalingChannel = 0;
    // One below the product, which is itself the first value refused.
    c.chartFullScale = CHART_SCALE_ITEMS * CHART_SCALE_STEP - 1;
    c.sampleRate = 36000;
    c.partialOption = 0;
    c.gpibAddress = 15;
  };
  // A refused graphed channel takes the default of its own position: entry 3 becomes 4, entry 0
  // becomes 1. NaN has its own case because comparisons such as < and > are false for it, so a
  // check that only looks for values below or above the range would let it pass.
  const Case cases[] = {
      {"interface 2", [](CommConfig& c) { c.interface = 2; }, [](CommConfig& c) { c.interface = 0; }},
      {"interface -1", [](CommConfig& c) { c.interface = -1; }, [](CommConfig& c) { c.interface = 0; }},
      {"baud index 6", [](CommConfig& c) { c.baudIndex = 6; }, [](CommConfig& c) { c.baudIndex = 5; }},
      {"baud index -1", [](CommConfig& c) { c.baudIndex = -1; }, [](CommConfig& c) { c.baudIndex = 5; }},
      {"data bits 9", [](CommConfig& c) { c.dataBits = 9; }, [](CommConfig& c) { c.dataBits = 8; }},
      {"data bits 6", [](CommConfig& c) { c.dataBits = 6; }, [](CommConfig& c) { c.dataBits = 8; }},
      {"stop bits 3", [](CommConfig& c) { c.stopBits = 3; }, [](CommConfig& c) { c.stopBits = 1; }},
      {"parity 3", [](CommConfig& c) { c.parity = 3; }, [](CommConfig& c) { c.parity = 0; }},
      {"port 5", [](CommConfig& c) { c.port = 5; }, [](CommConfig& c) { c.port = 2; }},
      {"port -7", [](CommConfig& c) { c.port = -7; }, [](CommConfig& c) { c.port = 2; }},
      {"GPIB address 16", [](CommConfig& c) { c.gpibAddress = 16; }, [](CommConfig& c) { c.gpibAddress = 1; }},
      {"GPIB address -1", [](CommConfig& c) { c.gpibAddress = -1; }, [](CommConfig& c) { c.gpibAddress = 1; }},
      {"partial option 2", [](CommConfig& c) { c.partialOption = 2; }, [](CommConfig& c) { c.partialOption = 0; }},
      {"temperature unit 2", [](CommConfig& c) { c.temperatureUnit = 2; },
       [](CommConfig& c) { c.temperatureUnit = 1; }},
      {"graphed channel 61", [](CommConfig& c) { c.graphedChannels[3] = 61; },
       [](CommConfig& c) { c.graphedChannels[3] = 4; }},
      {"graphed channel -1", [](CommConfig& c) { c.graphedChannels[0] = -1; },
       [](CommConfig& c) { c.graphedChannels[0] = 1; }},
      {"samples per file 59", [](CommConfig& c) { c.samplesPerFile = 59; },
       [](CommConfig& c) { c.samplesPerFile = 200; }},
      {"samples per file 8001", [](CommConfig& c) { c.samplesPerFile = 8001; },
       [](CommConfig& c) { c.samplesPerFile = 200; }},
      {"internal relays 3", [](CommConfig& c) { c.internalRelayOption = 3; },
       [](CommConfig& c) { c.internalRelayOption = 0; }},
      {"external relays -1", [](CommConfig& c) { c.externalRelayOption = -1; },
       [](CommConfig& c) { c.externalRelayOption = 0; }},
      {"chart scale past the ring", [](CommConfig& c) { c.chartFullScale = CHART_SCALE_ITEMS * CHART_SCALE_STEP; },
       [](CommConfig& c) { c.chartFullScale = 150; }},
      {"chart scale negative", [](CommConfig& c) { c.chartFullScale = -100; },
       [](CommConfig& c) { c.chartFullScale = 150; }},
      {"chart scale 0", [](CommConfig& c) { c.chartFullScale = 0; }, [](CommConfig& c) { c.chartFullScale = 150; }},
      {"scaling channel 61", [](CommConfig& c) { c.scalingChannel = 61; }, [](CommConfig& c) { c.scalingChannel = 1; }},
      {"rate 1.5", [](CommConfig& c) { c.sampleRate = 1.5; }, [](CommConfig& c) { c.sampleRate = 2.0; }},
      {"rate 36000.5", [](CommConfig& c) { c.sampleRate = 36000.5; }, [](CommConfig& c) { c.sampleRate = 2.0; }},
      {"rate NaN", [](CommConfig& c) { c.sampleRate = std::numeric_limits<double>::quiet_NaN(); },
       [](CommConfig& c) { c.sampleRate = 2.0; }},
      {"rate infinite", [](CommConfig& c) { c.sampleRate = std::numeric_limits<double>::infinity(); },
       [](CommConfig& c) { c.sampleRate = 2.0; }},
      {"range ends", rangeEnds, rangeEnds},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new directory for each case, so no file from the case before can be loaded by mistake.
    qmtest::WorkDir dir;
    ASSERT_TRUE(dir.Ok());
    CommConfig file = sound;
    k.put(file);
    qmtest::WriteFile("qm.cfg", FileOf(file));
    commConfig = CommConfig{};
    LoadConfig();
    CommConfig expected = sound;
    k.fix(expected);
    ExpectSame(commConfig, expected);
  }
}

TEST(ConfigFile, UnwritableDirectoryIsReportedAndNothingIsLeft) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  // A working directory that has been removed takes no new file, whoever
  // runs the test.
  ASSERT_EQ(::rmdir(dir.Path().c_str()), 0);
  commConfig = CommConfigDefaults();
  // The save must say that it failed, once, and still return normally so the script ends without
  // an error.
  EXPECT_EQ(SaveShowing(), SAVE_FAILED);
}

TEST(ConfigFile, FailedWriteKeepsTheOldFileWhole) {
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  const CommConfig old = Unusual();
  commConfig = old;
  SaveShowing();
  const std::string before = qmtest::ReadFile("qm.cfg");
  // Stops here if the first save failed, since two empty reads would later compare as equal.
  ASSERT_EQ(before.size(), 52u);

  // The disk takes the first record and part of the second, then no more.
  qmtest::FileSizeLimit disk(20);
  ASSERT_TRUE(disk.Ok());
  // Differs from the old configuration, so any byte of the new one reaching qm.cfg would show in
  // the comparison below.
  commConfig = CommConfigDefaults();
  std::string shown = SaveShowing();
  // Lifted before the checks, so that the limit covers the save alone.
  disk.Lift();

  EXPECT_EQ(shown, SAVE_FAILED);
  EXPECT_EQ(qmtest::ReadFile("qm.cfg"), before);
  EXPECT_EQ(Names(), std::vector<std::string>{"qm.cfg"});  // no temporary left
}

TEST(ConfigFile, SaveNeverWritesThroughALinkAtAnyName) {
  // A prepared directory: qm.cfg.new (once the save's temporary) names a
  // file of the operator's, and so does qm.cfg itself.
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  qmtest::WriteFile("mine.txt", "the operator's own\n");
  qmtest::WriteFile("also-mine.txt", "kept too\n");
  std::filesystem::create_symlink("mine.txt", "qm.cfg.new");
  std::filesystem::create_symlink("also-mine.txt", "qm.cfg");
  commConfig = Unusual();
  // The save has to succeed although qm.cfg.new is taken, so it must find another name for its
  // temporary.
  EXPECT_EQ(SaveShowing(), "");
  EXPECT_EQ(qmtest::ReadFile("mine.txt"), "the operator's own\n");
  EXPECT_EQ(qmtest::ReadFile("also-mine.txt"), "kept too\n");
  EXPECT_TRUE(std::filesystem::is_symlink("qm.cfg.new"));
  // Renaming onto a link replaces the link itself and leaves its target alone, so qm.cfg ends as a
  // regular file of its own.
  EXPECT_FALSE(std::filesystem::is_symlink("qm.cfg"));
  EXPECT_EQ(qmtest::ReadFile("qm.cfg"), FileOf(Unusual()));
  EXPECT_EQ(Names(), (std::vector<std::string>{"also-mine.txt", "mine.txt", "qm.cfg", "qm.cfg.new"}));
}

TEST(ConfigFile, TheSavedFileKeepsTheOldPermissionsOrTakesTheUmasks) {
  using std::filesystem::perms;
  qmtest::WorkDir dir;
  ASSERT_TRUE(dir.Ok());
  // The umask belongs to the whole process, so the old one is kept and put back after the last
  // save. With 022 a new file made with 0666 gets 0644, the permissions checked first.
  const mode_t savedMask = ::umask(022);
  commConfig = CommConfigDefaults();
  SaveShowing();
  EXPECT_EQ(std::filesystem::status("qm.cfg").permissions(),
            perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
  // Narrowed to 0600. The next save puts a new file in place of this one, which would come out as
  // 0644 again unless the old permissions were carried over.
  std::filesystem::permissions("qm.cfg", perms::owner_read | perms::owner_write);
  SaveShowing();
  ::umask(savedMask);
  EXPECT_EQ(std::filesystem::status("qm.cfg").permissions(), perms::owner_read | perms::owner_write);
}

}  // namespace
