#include "terminal_cells.h"

namespace terminal {

namespace {

// Length of the UTF-8 sequence that starts with lead, 0 when lead cannot
// start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool Shown(char32_t ch) {
  if (ch < 0x20 || ch == 0x7F) return false;      // C0 controls and DEL
  if (ch >= 0x80 && ch < 0xA0) return false;      // C1 controls
  if (ch >= 0xD800 && ch <= 0xDFFF) return false; // surrogates
  if (ch == 0x200E || ch == 0x200F || (ch >= 0x202A && ch <= 0x202E) ||
      (ch >= 0x2066 && ch <= 0x2069))
    return false;                                 // direction overrides
  // Wide, zero-width and combining characters would break the
  // one-cell-per-character layout; only ranges of one-cell characters are let
  // through: the European letters (Latin, Greek, Cyrillic), punctuation,
  // currency and letter-like signs, and what the program draws itself
  // (arrows, box lines, blocks, shapes, braille).
  if (ch < 0x0300) return true;
  if (ch < 0x0370) return false;  // combining accents
  if (ch <= 0x052F) {
    return !(ch == 0x0378 || ch == 0x0379 || (ch >= 0x0380 && ch <= 0x0383) || ch == 0x038B || ch == 0x038D ||
             ch == 0x03A2 || (ch >= 0x0483 && ch <= 0x0489));
  }
  return (ch >= 0x2010 && ch <= 0x2027) || (ch >= 0x2030 && ch <= 0x205E) || (ch >= 0x20A0 && ch <= 0x20BF) ||
         (ch >= 0x2100 && ch <= 0x218B) || (ch >= 0x2190 && ch <= 0x2319) || (ch >= 0x2500 && ch <= 0x25FC) ||
         (ch >= 0x2800 && ch <= 0x28FF);
}

}  // namespace

std::u32string DisplayText(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const int length = SequenceLength(lead);
    char32_t ch = 0;
    bool valid = length > 0 && i + static_cast<size_t>(length) <= bytes.size();
    if (valid) {
      if (length == 1) {
        ch = lead;
      } else {
        ch = lead & (0x7F >> length);
        for (int k = 1; k < length && valid; ++k) {
          const auto next = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
          if ((next & 0xC0) != 0x80) valid = false;
          ch = (ch << 6) | (next & 0x3F);
        }
        // Overlong forms and values past U+10FFFF.
        if (valid && ((length == 3 && ch < 0x800) || (length == 4 && (ch < 0x10000 || ch > 0x10FFFF))))
          valid = false;
      }
    }
    if (!valid) {
      out.push_back(REPLACEMENT);
      ++i;
      continue;
    }
    out.push_back(Shown(ch) ? ch : REPLACEMENT);
    i += static_cast<size_t>(length);
  }
  return out;
}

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

void CellBuffer::Resize(int rows, int cols) {
  rows_ = rows < 0 ? 0 : rows;
  cols_ = cols < 0 ? 0 : cols;
  cells_.assign(static_cast<size_t>(rows_) * static_cast<size_t>(cols_), Cell{});
}

void CellBuffer::Clear() { cells_.assign(cells_.size(), Cell{}); }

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
