// The cell buffer: what text becomes on the screen, and clipping.
#include <gtest/gtest.h>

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
      {std::string("a\0b", 3), "a?b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.in), c.shown) << c.in;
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
