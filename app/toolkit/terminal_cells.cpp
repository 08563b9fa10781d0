/*
 * Keeps a grid of styled character cells, the drawing operations on it, and the conversions
 * between byte strings and code points. Byte text passes through DisplayText, which yields one
 * code point per cell, and RowText and Text turn the cells back into UTF-8. PutText, Fill and
 * Frame write through Put, which checks each coordinate, so callers may pass rectangles that
 * overhang the grid.
 */
#include "app/toolkit/terminal_cells.h"

#include "app/toolkit/entry.h"

namespace terminal {

// Characters are decoded and judged by the toolkit's entry rule, so that a
// field never takes a character the screen would show replaced.
std::u32string DisplayText(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t ch = 0;
    // The loop counts on DecodeUtf8 to move i forward even when the bytes are invalid; otherwise
    // it would not end.
    const bool valid = toolkit::DecodeUtf8(bytes, i, ch);
    out.push_back(valid && toolkit::OneCellCharacter(ch) ? ch : REPLACEMENT);
  }
  return out;
}

// The lead byte carries the top bits and each following byte six more. U+2500 takes the three-byte
// branch: 0xE0 | 2, 0x80 | 0x14, 0x80 | 0, giving E2 94 80.
void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t ch : text) AppendUtf8(out, ch);
  return out;
}

CellBuffer::CellBuffer(int rows, int cols) { Resize(rows, cols); }

// Discards the old contents: every cell becomes a blank in the default style, even when the size
// stays the same. Negative sizes count as zero, which keeps the product below from wrapping to a
// huge size_t.
void CellBuffer::Resize(int rows, int cols) {
  rows_ = rows < 0 ? 0 : rows;
  cols_ = cols < 0 ? 0 : cols;
  cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), Cell{});
}

void CellBuffer::Clear() { cells_.assign(cells_.size(), Cell{}); }

// Outside the grid this gives a blank default cell, so readers need no bounds check. A reference
// into the grid does not outlive a Resize that reallocates the cells.
const Cell& CellBuffer::At(int row, int col) const {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return outside_;
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
}

void CellBuffer::Put(int row, int col, char32_t ch, Style style) {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
  Cell& cell = cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(col)];
  cell.ch = ch;
  cell.colour = style.colour;
  cell.attr = style.attr;
}

int CellBuffer::PutText(int row, int col, std::string_view bytes, Style style, int maxCells) {
  return PutText(row, col, std::u32string_view(DisplayText(bytes)), style, maxCells);
}

// The result counts characters handed to Put, including those clipped at an edge. Text that starts
// left of column 0 loses its first characters and the rest keep their places.
int CellBuffer::PutText(int row, int col, std::u32string_view text, Style style, int maxCells) {
  int drawn = 0;
  for (char32_t ch : text) {
    if (maxCells >= 0 && drawn >= maxCells) break;
    Put(row, col + drawn, ch, style);
    ++drawn;
  }
  return drawn;
}

void CellBuffer::Fill(int row, int col, int height, int width, Style style, char32_t ch) {
  for (int r = row; r < row + height; ++r)
    for (int c = col; c < col + width; ++c) Put(r, c, ch, style);
}

// Corners go in last, as the edge loops leave them out. A rectangle under 2 x 2 has no room for
// four distinct corners and is not drawn.
void CellBuffer::Frame(int row, int col, int height, int width, Style style) {
  if (height < 2 || width < 2) return;
  const int bottom = row + height - 1, right = col + width - 1;
  for (int c = col + 1; c < right; ++c) {
    Put(row, c, U'─', style);
    Put(bottom, c, U'─', style);
  }
  for (int r = row + 1; r < bottom; ++r) {
    Put(r, col, U'│', style);
    Put(r, right, U'│', style);
  }
  Put(row, col, U'┌', style);
  Put(row, right, U'┐', style);
  Put(bottom, col, U'└', style);
  Put(bottom, right, U'┘', style);
}

void CellBuffer::Restyle(int row, int col, int width, Style style) {
  for (int c = col; c < col + width; ++c) {
    if (row < 0 || c < 0 || row >= rows_ || c >= cols_) continue;
    Cell& cell = cells_[static_cast<size_t>(row) * static_cast<size_t>(cols_) + static_cast<size_t>(c)];
    cell.colour = style.colour;
    cell.attr = style.attr;
  }
}

std::string CellBuffer::RowText(int row) const {
  std::string out;
  for (int c = 0; c < cols_; ++c) AppendUtf8(out, At(row, c).ch);
  return out;
}

std::string CellBuffer::Text() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    out += RowText(r);
    out.push_back('\n');
  }
  return out;
}

}  // namespace terminal
