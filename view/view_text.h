// Text pieces of qm-view built with the format engine: one call's text
// appended to a string, or returned as one.  A piece is at most 511
// characters (longer text is cut); the program's own pieces are far shorter.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "fmt/format_engine.h"

namespace view {

template <typename... A>
void Append(std::string& text, std::string_view format, A&&... args) {
  char piece[512] = "";
  FormatToString(piece, format, std::forward<A>(args)...);
  text += piece;
}

template <typename... A>
std::string Text(std::string_view format, A&&... args) {
  std::string text;
  Append(text, format, std::forward<A>(args)...);
  return text;
}

}  // namespace view
