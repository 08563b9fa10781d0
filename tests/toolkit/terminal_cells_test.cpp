// The cell buffer: what text becomes on the screen, and clipping.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

#include "app/toolkit/terminal_cells.h"

namespace {

std::string Shown(std::string_view bytes) {
  std::string out;
  for (char32_t ch : terminal::DisplayText(bytes)) terminal::AppendUtf8(out, ch);
  return out;
}

TEST(TerminalCells, ControlCharactersAndBrokenBytesAreReplaced) {
  struct Case {
    std::string in, shown;
  } cases[] = {
      {"SR01 +1.234E+00", "SR01 +1.234E+00"},
      {"a\tb\r\n", "a?b??"},
      {"\x1b]0;title\x07", "?]0;title?"},       // an escape sequence cannot reach the terminal
      {"\x7f", "?"},
      {"\xc2\x9b" "2J", "?2J"},                 // C1 control in UTF-8
      {"\x9b" "2J", "?2J"},                     // a lone byte of a DOS code page
      {"caf\xc3\xa9", "café"},
      {"\xc3", "?"},                            // cut sequence
      {"\xe0\x80\xaf", "???"},                  // overlong form
      {"\xe2\x80\xae" "abc", "?abc"},           // direction override
      {"\xe4\xb8\xad", "?"},                    // a wide character would break the layout
      {"a\xcc\x81", "a?"},                     // a combining accent
      {"a\xe2\x80\x8b" "b", "a?b"},              // a zero-width space
      {"a\xe2\x80\xa8" "b", "a?b"},              // the line separator
      {std::string("a\0b", 3), "a?b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.in), c.shown) << c.in;
}

// Every character that is let through must take exactly one cell on a UTF-8
// terminal: one of no width (a combining mark, a zero-width space) or of two
// would shift the rest of its row and push text over its panel's frame.
TEST(TerminalCells, EveryCharacterShownTakesOneCell) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  std::string wrong;
  int count = 0;
  for (char32_t ch = 0x20; ch < 0x110000; ++ch) {
    std::string bytes;
    terminal::AppendUtf8(bytes, ch);
    if (terminal::DisplayText(bytes) != std::u32string(1, ch)) continue;
    if (wcwidth(static_cast<wchar_t>(ch)) != 1 && ++count <= 10) {
      char hex[16];
      std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(ch));
      wrong += hex;
    }
  }
  std::setlocale(LC_CTYPE, before.c_str());
  EXPECT_EQ(count, 0) << "shown but not one cell wide:" << wrong;
  // What the program draws itself, and common letters, stay.
  EXPECT_EQ(Shown("\u2500\u2502\u25c2\u25b8\u2591\u2588\u2026\u2191\u2800\u28ff \u00b0C \u00b5s \u03a9 \u0416"),
            "\u2500\u2502\u25c2\u25b8\u2591\u2588\u2026\u2191\u2800\u28ff \u00b0C \u00b5s \u03a9 \u0416");
}

TEST(TerminalCells, DrawingClipsAtEveryEdge) {
  terminal::CellBuffer cells(3, 5);
  const terminal::Style style{};
  EXPECT_EQ(cells.PutText(0, 3, std::string_view("abcdef"), style), 6);
  cells.PutText(1, -2, std::string_view("xyz"), style);
  cells.PutText(-1, 0, std::string_view("hidden"), style);
  cells.PutText(2, 0, std::string_view("12345678"), style, 3);
  cells.Frame(-1, -1, 10, 10, style);
  EXPECT_EQ(cells.Text(), "   ab\nz    \n123  \n");
  EXPECT_EQ(cells.At(7, 7).ch, U' ');
}

}  // namespace
