// The program's fixed texts: every message, question, title and line the
// operator is shown is written once in the program's sources, byte for
// byte as the operator has always seen it, look-alikes and misspellings
// included ("Error in communcating with recorder.", "Insufficent Memory",
// "You must select an exising file").  The scan reads the string literals
// of the sources as the compiler does (comments skipped, escapes decoded,
// adjacent literals joined) and takes a literal written as a format the
// way the operator sees it: without its "%s<" head, "%<" as '<'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The texts, exactly as the program shows them.  A text the program builds
// with a number or a command's characters is written with its format
// ("Error in memory allocation %d"); a setting named in the progress
// panel's list of refused commands with the command's two digits after it
// is held by its name alone ("Range Channel").  The one-word names "Title"
// and "Interval" are left out: the comparison with the recorder names its
// items of the same settings with the same words.
const char* const FIXED_TEXTS[] = {
    // Start-up and the main menu.
    "Error with video display.  Are you using a VGA, EGA or \n",
    "Hercules display adapter??\n",
    "Insufficent Memory",
    "Error in memory allocation %d",
    "Error in reading VUVOR.UIR",
    "Error in reading VUVOR.UIR\n",
    // The communication panel and the configuration file.
    "Address must be between 0 and 15",
    "Sample rate must be between 2 and 36000",
    "Cannot save configuration to disk",
    // The link, as the features say its failures.
    "Error in communicating with recorder",
    "Error in communication with recorder",
    "Error in communcating with recorder.",
    // Setting files, the settings menu and the progress panel.
    "Select file to save setting to",
    "Select file to save ranges to",
    "Select Setting file to Edit",
    "Select Setting file to send to Recorder",
    "You must select an exising file",
    "Do you want to replace %s?",
    "Error in opening %s",
    "Error in reading file",
    "Error in writing data to disk",
    "Alarm #%c, Channel %c%c",
    "Chart Speed",
    "CHART'",
    "Constant",
    "Header %c",
    "IC Data",
    "Interpolation",
    "Message %s",
    "Moving Average",
    "Panel Message",
    "Partial",
    "Print Format",
    "Range Channel",
    "System",
    "Tag",
    "UL%c DATA %c%c",
    "Unknown Error in %s",
    "Zone",
    // The settings editor.
    "The left span must be between %d and %d",
    "The right span must be between %d and %d",
    "Left span cannot equal right span",
    "Span value out of range",
    "Reference channel must be < delta channel",
    "Scaling value must be between +/-20000",
    "Left Zone must be greater than 0",
    "Left Zone must be 5 less than Right Zone",
    "Right Zone must be 5 more than Left Zone",
    "Right Zone cannot be greater than %d",
    "Right Zone must be less than 250",
    "Recording position must be between 1 and 99 %",
    "Partial value must be %f[p*] < X < %f[p*]",
    "Partial limit must be between %f[p*] - %f[p*]",
    "Setpoint must be between %f - %f",
    "Internal relays are limited to 1 - 2",
    "Internal relays are limited to 1 - 12",
    "External relays are limited to 1 - 30",
    "External relays are limited to 1 - 60",
    "Internal switches are limited to 1 - 10",
    "Error at character %d in the equation",
    "Chart Speed must be between 1 - 1500",
    "Invalid interval period",
    "Invalid Interval Period",
    "Invalid start date",
    "Invalid start time",
    // Acquisition and the channel display.
    "Number of samples must be between 60 - 8000",
    "Sampling rate must be between 2 - 36000 Seconds",
    "Are you sure you want to stop?",
    "Data Acquisition File Location",
    "You cannot change the file name",
    "Error in opening data acquisition file",
    "Error in writing to data acquisition file",
    "Skip",
    "Channel number must be between 1-60",
    "or 0 for no channel",
    "Skipped channels cannot be graphed",
    "You can only scale for graphed channels",
    "Enter channel number to be displayed",
    "Invallid channel number selected",
    // The memory menu, the triggers, the card and the constants writer.
    "All Triggers cannot be off",
    "All triggers cannot be off",
    "You need to turn Memory Write ON",
    "for at least on channel",
    "Illegal relay number",
    "Insufficient memory to read IC card directory",
    "No data present on the IC Card",
    "The First Sample must be > 0",
    "The First Sample must be < or = Last Sample",
    "The First Sample must be < or = Last Sample (%d)",
    "The Last Sample must be > or = Starting Sample",
    "There are only %d samples in this file",
    "Error in asking for IC Card data",
    "Error in reading IC Card",
    "Error in reading IC Card Data",
    "Error in opening file",
    "ASCII File to Write to Recorder",
    "Rate value must be between 2 and 60 seconds",
};

// The folders of the operator program's sources (qm and qm-script).
const char* const PROGRAM_FOLDERS[] = {"app", "fmt", "link", "settings", "editor", "acquire", "memory"};

// One backslash escape of a literal, at s[i] just after the backslash; i
// ends on its last character.
char Escape(std::string_view s, size_t& i) {
  const char c = s[i];
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'x': {
      int value = 0;
      while (i + 1 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))) {
        const char d = s[++i];
        value = value * 16 + (std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : std::tolower(d) - 'a' + 10);
      }
      return static_cast<char>(value);
    }
    default:
      if (c >= '0' && c <= '7') {
        int value = c - '0';
        for (int n = 1; n < 3 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++n) {
          value = value * 8 + (s[++i] - '0');
        }
        return static_cast<char>(value);
      }
      return c;  // \\ \" \' \?
  }
}

bool IdentifierCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The string literals of a C++ source, each as the bytes the program holds.
std::vector<std::string> StringLiterals(std::string_view s) {
  std::vector<std::string> literals;
  bool joining = false;  // the last token was a literal: the next one joins it
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      i = std::min(s.find('\n', i), s.size());
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      i = end == std::string_view::npos ? s.size() : end + 2;
    } else if (c == '\'' && !(i > 0 && IdentifierCharacter(s[i - 1]))) {
      // A character literal ('"' included); a quote after a digit is a
      // digit separator and is passed over below.
      for (++i; i < s.size() && s[i] != '\''; ++i) i += s[i] == '\\' ? 1 : 0;
      ++i;
      joining = false;
    } else if (c == 'R' && i + 1 < s.size() && s[i + 1] == '"' && !(i > 0 && IdentifierCharacter(s[i - 1]))) {
      const size_t open = s.find('(', i + 2);
      if (open == std::string_view::npos) break;
      const std::string close = ")" + std::string(s.substr(i + 2, open - i - 2)) + "\"";
      const size_t end = s.find(close, open + 1);
      if (end == std::string_view::npos) break;
      std::string text(s.substr(open + 1, end - open - 1));
      if (joining) literals.back() += text; else literals.push_back(text);
      joining = true;
      i = end + close.size();
    } else if (c == '"') {
      std::string text;
      for (++i; i < s.size() && s[i] != '"' && s[i] != '\n'; ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
          ++i;
          text += Escape(s, i);
        } else {
          text += s[i];
        }
      }
      ++i;
      if (joining) literals.back() += text; else literals.push_back(text);
      joining = true;
    } else {
      if (!std::isspace(static_cast<unsigned char>(c))) joining = false;
      ++i;
    }
  }
  return literals;
}

// A literal as the operator sees it: a format for a text buffer without
// its "%s<" head, with "%<" for '<'.
std::string Shown(std::string literal) {
  if (literal.rfind("%s<", 0) == 0) literal.erase(0, 3);
  for (size_t at = literal.find("%<"); at != std::string::npos; at = literal.find("%<", at + 1)) {
    literal.erase(at, 1);
  }
  return literal;
}

// How many literals of the sources show the text, and where.
struct Found {
  int count = 0;
  std::string where;
};

Found Find(const std::vector<std::pair<std::string, std::string>>& sources, const std::string& text) {
  Found found;
  for (const auto& [name, source] : sources) {
    for (const std::string& literal : StringLiterals(source)) {
      if (Shown(literal) != text) continue;
      ++found.count;
      found.where += " " + name;
    }
  }
  return found;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The program's .h and .cpp files, by their path below the source tree.
std::vector<std::pair<std::string, std::string>> ProgramSources() {
  namespace fs = std::filesystem;
  const fs::path root = QM_SOURCE_DIR;
  std::vector<std::pair<std::string, std::string>> sources;
  for (const char* folder : PROGRAM_FOLDERS) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
      const fs::path& p = entry.path();
      if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h")) continue;
      sources.emplace_back(fs::relative(p, root).string(), ReadFile(p));
    }
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

// Shows a text with its line feeds, so a look-alike's difference is seen.
std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return "\"" + out + "\"";
}

TEST(FixedTexts, EachIsWrittenOnceInTheProgramWithItsExactBytes) {
  const auto sources = ProgramSources();
  ASSERT_GT(sources.size(), 50u) << "the program's sources were not found under " << QM_SOURCE_DIR;
  for (const char* text : FIXED_TEXTS) {
    const Found found = Find(sources, text);
    EXPECT_EQ(found.count, 1) << Visible(text) << " is written " << found.count << " times:" << found.where;
  }
}

TEST(FixedTexts, TheScanReadsLiteralsAsTheProgramHoldsThem) {
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"a.cpp", "// PopupMessage(\"Error in reading file\");\n"
                "/* \"Error in opening file\" */\n"
                "const char q = '\"'; int n = 1'000;\n"
                "PopupMessage(\"Error in reading VUVOR.UIR\\n\");\n"
                "FormatToString(t, \"%s<Setpoint must be between %f - %f\", a, b);\n"
                "FormatToString(t, \"The First Sample must be %< or = Last Sample (%d)\", n);\n"
                "const char* S = \"Error in writing \"\n    \"data to disk\";\n"},
      {"b.cpp", "PopupMessage(\"Error in writing data to disk\");\n"
                "const char* R = R\"(Insufficent Memory)\";\n"},
  };
  // A text only in a comment is not written; a line feed makes a text of
  // its own.
  EXPECT_EQ(Find(sources, "Error in reading file").count, 0);
  EXPECT_EQ(Find(sources, "Error in opening file").count, 0);
  EXPECT_EQ(Find(sources, "Error in reading VUVOR.UIR\n").count, 1);
  EXPECT_EQ(Find(sources, "Error in reading VUVOR.UIR").count, 0);
  // Formats are taken as shown.
  EXPECT_EQ(Find(sources, "Setpoint must be between %f - %f").count, 1);
  EXPECT_EQ(Find(sources, "The First Sample must be < or = Last Sample (%d)").count, 1);
  // A text split over two literals is one text; written in two files it
  // is written twice.
  const Found twice = Find(sources, "Error in writing data to disk");
  EXPECT_EQ(twice.count, 2);
  EXPECT_EQ(twice.where, " a.cpp b.cpp");
  EXPECT_EQ(Find(sources, "Insufficent Memory").count, 1);
  // A misspelling mended is another text.
  EXPECT_EQ(Find(sources, "Insufficient Memory").count, 0);
}

}  // namespace
