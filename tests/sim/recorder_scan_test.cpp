// The recorder's replies taken apart with the program's own scan formats,
// as the link and the settings parser take them apart.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fmt/format_engine.h"
#include "sim/recorder.h"

namespace {

// Feeds the whole request, then cuts the output at each CR LF and drops the pair. A tail without
// CR LF is left out, so a reply that is not ended properly shows as a missing line in the counts
// below.
std::vector<std::string> Reply(sim::Recorder& r, std::string_view request) {
  r.Feed(request);
  std::string out = r.TakeOutput();
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < out.size();) {
    size_t end = out.find("\r\n", pos);
    if (end == std::string::npos) break;
    lines.push_back(out.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

sim::RecorderConfig Config(int channels, bool computation) {
  sim::RecorderConfig c;
  c.channels = channels;
  c.computation = computation;
  return c;
}

TEST(RecorderReplyScan, StatusReadsAsErAndANumber) {
  sim::Recorder r(Config(10, false));
  // With ten channels, a display command for channel 12 is refused and the status request behind
  // it reads ER2; a status request on its own reads ER0.
  for (auto [request, status] : {std::pair{";\x1bS", 0}, std::pair{";LD1,12\r\n;\x1bS", 2}}) {
    auto lines = Reply(r, request);
    ASSERT_EQ(lines.size(), 1u);
    int16_t s = -1;
    EXPECT_EQ(ScanFromString(lines[0], "ER%d", &s), 1) << lines[0];
    EXPECT_EQ(s, status);
  }
}

TEST(RecorderReplyScan, MeasurementLinesGiveKindMarksAndValue) {
  sim::Recorder r(Config(10, true));
  auto lines = Reply(r, ";TS0\r\n\x1bTFM0,01,60\r\n");
  // Date and time come first, then one line for each channel from 01 to 60: 2 + 60.
  ASSERT_EQ(lines.size(), 62u);
  for (int i = 0; i < 2; ++i) EXPECT_LE(lines[i].size() + 2, 14u) << "the 14-byte header read";
  int measured = 0;
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    char kind = 0, second = 0;
    ASSERT_EQ(ScanFromString(line, "%s[t0]>%c%c", kind, second), 2) << line;
    EXPECT_EQ(second == 'E', i + 1 == lines.size()) << line;
    if (kind == 'S') continue;
    char marks[6][2];
    double value = -1e9;
    // The first item skips the kind and second characters, so the first mark starts at position 2.
    // Items marked d store nothing but still count: two skipped, six marks and the value make 9.
    EXPECT_EQ(ScanFromString(line, "%s[w2dt0]%2c%2c%2c%2c%2c%2c%s[dt44],%f", marks[0], marks[1],
                             marks[2], marks[3], marks[4], marks[5], &value),
              9)
        << line;
    EXPECT_DOUBLE_EQ(value, std::stod(line.substr(line.find(',') + 1))) << line;
    EXPECT_EQ(std::string(marks[0], 2), line.substr(2, 2));
    ++measured;
  }
  EXPECT_EQ(measured, 9 + 2) << "ten channels less the skipped one, and two computation channels";
}

TEST(RecorderReplyScan, CardDirectoryLinesGiveNameAndSampleCount) {
  sim::Recorder r(Config(30, false));
  auto lines = Reply(r, ";TS3\r\n\x1bT;MF0\r\n");
  ASSERT_EQ(lines.size(), 4u);
  // A file line has its comma at position 9. The title line is nine characters long, so position 9
  // is the end of the string, which may be read and gives a null character.
  EXPECT_NE(lines[0][9], ',') << "the title line is no file line";
  EXPECT_EQ(lines[0].substr(1, 10), "QMCARD01");
  struct {
    const char* name;
    int16_t samples;
    int16_t channels;
    const char* text2;
  } files[] = {{"DATA01", 120, 10, "1min"}, {"RUN02", 20, 5, "INTVL"}};
  for (int i = 0; i < 2; ++i) {
    const std::string& line = lines[1 + i];
    ASSERT_EQ(line[9], ',') << line;
    char name[11] = {}, text1[64] = {}, text2[64] = {};
    int16_t n1 = 0, n2 = 0;
    // The name is padded to nine characters on the line but read without the blanks. The letter
    // before the date is skipped yet counted, hence 6 results for five variables; text1 ends at a
    // comma (character 44), so it takes date and time together.
    EXPECT_EQ(ScanFromString(line, "%s[t0]>%s,%c[d]%s[t44],%d,%d,%s", name, text1, &n1, &n2, text2),
              6)
        << line;
    EXPECT_STREQ(name, files[i].name);
    EXPECT_EQ(n1, files[i].samples);
    EXPECT_EQ(n2, files[i].channels);
    EXPECT_STREQ(text2, files[i].text2);
  }
  EXPECT_EQ(lines[3], "END");
}

TEST(RecorderReplyScan, CardFileReplyGivesHeadBlocksAndDataLines) {
  sim::Recorder r(Config(30, false));
  auto lines = Reply(r, ";TS3\r\n\x1bT;MF1,DATA01,01,10,3,4\r\n");
  // Three head lines, then blocks 3 and 4, each a line starting with * and ten channel lines.
  ASSERT_EQ(lines.size(), 3u + 2u * 11u);
  int16_t number1 = 0, number2 = 0;
  char text[64] = {};
  EXPECT_EQ(ScanFromString(lines[0], "%s[t0]>%d[d]-%d,%d,%s[dt44],%s", &number1, &number2, text), 5)
      << lines[0];
  EXPECT_EQ(number1, 4);
  EXPECT_EQ(number2, 10);
  EXPECT_STREQ(text, "DATA01");
  EXPECT_LE(lines[1].size(), 12u);
  EXPECT_LE(lines[2].size(), 12u);

  int16_t block = 0;
  std::vector<int16_t> channels;
  for (size_t i = 3; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The block number read here holds for the data lines that follow, up to the next * line.
    if (line[0] == '*') {
      EXPECT_EQ(ScanFromString(line, "%s[t0]>%c[d]%c[d]%d", &block), 3) << line;
      continue;
    }
    char kind = 0, second = 0, name6[7] = {};
    int16_t number = 0;
    double value = -1;
    EXPECT_EQ(ScanFromString(line, "%s[t0]>%c%c%6c%d,%f", kind, second, name6, &number, &value), 5)
        << line;
    // The end mark is on the last line of the whole reply, not on the last line of block 3.
    EXPECT_EQ(second == 'E', i + 1 == lines.size()) << line;
    if (block == 3) channels.push_back(number);
  }
  EXPECT_EQ(block, 4);
  EXPECT_EQ(channels, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(RecorderReplyScan, ListedRangeAndAlarmLinesMatchTheParsersFormats) {
  sim::Recorder r(Config(10, false));
  auto lines = r.Listing(1, 10);
  auto find = [&](const std::string& prefix) {
    for (const auto& l : lines)
      if (l.compare(0, prefix.size(), prefix) == 0) return l;
    // An empty line makes the scan fall short of its expected count, so a missing setting fails
    // the test there.
    return std::string();
  };
  char type[10] = {}, range[20] = {}, unit[7] = {};
  double l = 0, rr = 0, sl = 0, sr = 0;
  int16_t decimals = 0;
  EXPECT_EQ(ScanFromString(find("SR07"),
                           "%s[t0t13]>SR%d[d],SCALE,%s[t44],%s[t44],%f,%f,%f,%f,%d,%6c[z]", type,
                           range, &l, &rr, &sl, &sr, &decimals, unit),
            9);
  EXPECT_STREQ(type, "VOLT");
  EXPECT_STREQ(range, "6V");
  EXPECT_EQ(sr, 1000);
  EXPECT_EQ(std::string(unit, 3), "kPa");
  char kindText[20] = {}, relay[10] = {}, letter = 0;
  double setpoint = 0;
  int16_t number = 0;
  // For example, SA05,1,ON,H,10000,ON,E07: 05 and 1 are skipped but counted, then H, 10000, ON, E
  // and 7 are stored, which makes 7.
  EXPECT_EQ(ScanFromString(find("SA05,1"), "%s[t0t13]>SA%d[d],%d[d],ON,%s[t44],%f,%s[t44],%c%d",
                           kindText, &setpoint, relay, letter, &number),
            7);
  EXPECT_STREQ(kindText, "H");
  EXPECT_EQ(setpoint, 10000);
  EXPECT_EQ(letter, 'E');
  EXPECT_EQ(number, 7);
}

}  // namespace
