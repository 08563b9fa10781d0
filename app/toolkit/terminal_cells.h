// The cell buffer the terminal backend draws into.
//
// Contract
// - A CellBuffer is a grid of rows x cols cells, each one character (a Unicode
//   code point of width one) with a colour and attributes.  Everything the
//   terminal shows is drawn here first, in plain C++, so the drawing can be
//   tested without a terminal; only the curses output step reads it.
// - Drawing clips at the edges: no call writes outside the grid, whatever the
//   coordinates.
// - Text handed to PutText is a byte string as the program holds it (from the
//   resource file, the recorder or a file).  Valid UTF-8 sequences are shown as
//   their character; control characters and bytes that are not valid UTF-8 are
//   shown as REPLACEMENT, so nothing a recorder or a file sends can move the
//   cursor or change the terminal's state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace terminal {

// Colours, one terminal colour pair each (the curses step maps them).
enum class Colour : uint8_t {
  Normal,      // panel body
  Frame,       // panel frames and titles
  Field,       // editable value fields
  Focus,       // the control with the focus
  Button,
  Dim,         // dimmed controls and menu items
  MenuBar,
  MenuSelected,
  Hint,        // the key-hint line
  Hotkey,      // the highlighted letter of a label
  Alert,       // message and confirm boxes
  Trace1, Trace2, Trace3, Trace4, Trace5, Trace6, Trace7, Trace8,
  Count
};

// ATTR_MARK: the marked letter of a label, underlined on every terminal
// (with colours the pairs stand in for reverse video and underline
// elsewhere, never for the mark).
enum Attr : uint8_t { ATTR_NONE = 0, ATTR_BOLD = 1, ATTR_DIM = 2, ATTR_REVERSE = 4, ATTR_UNDERLINE = 8, ATTR_MARK = 16 };

constexpr char32_t REPLACEMENT = U'?';

struct Cell {
  char32_t ch = U' ';
  Colour colour = Colour::Normal;
  uint8_t attr = ATTR_NONE;
  bool operator==(const Cell&) const = default;
};

struct Style {
  Colour colour = Colour::Normal;
  uint8_t attr = ATTR_NONE;
};

// Decodes a byte string for display: one code point per shown cell, control
// characters and invalid bytes replaced.
std::u32string DisplayText(std::string_view bytes);

class CellBuffer {
 public:
  CellBuffer(int rows = 0, int cols = 0);
  void Resize(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

  void Clear();
  const Cell& At(int row, int col) const;
  void Put(int row, int col, char32_t ch, Style style);
  // Draws text from (row, col), at most maxCells cells (-1: to the edge);
  // returns the number of cells drawn.
  int PutText(int row, int col, std::string_view bytes, Style style, int maxCells = -1);
  int PutText(int row, int col, std::u32string_view text, Style style, int maxCells = -1);
  void Fill(int row, int col, int height, int width, Style style, char32_t ch = U' ');
  // A single-line frame around the rectangle (outer size height x width).
  void Frame(int row, int col, int height, int width, Style style);
  // Re-colours cells without changing their characters.
  void Restyle(int row, int col, int width, Style style);

  // The text of one row (trailing blanks kept) or of the whole grid, one line
  // per row, UTF-8; for tests and screen dumps.
  std::string RowText(int row) const;
  std::string Text() const;

 private:
  int rows_ = 0, cols_ = 0;
  std::vector<Cell> cells_;
  Cell outside_;
};

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t ch);

// The UTF-8 form of a text of code points.
std::string ToUtf8(std::u32string_view text);

}  // namespace terminal
