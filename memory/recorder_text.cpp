/*
 * Rewrites recorder text byte by byte for display, for local file names and for quoted fields;
 * each function returns a new string and leaves its input alone.
 */
#include "memory/recorder_text.h"

namespace memory {

namespace {

bool Printable(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x20 && u < 0x7F;
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (!Printable(c)) c = '?';
  return shown;
}

std::string LocalFileName(std::string_view cardName) {
  std::string name;
  for (char c : cardName) {
    if (!Printable(c) || c == '/' || c == '\\' || c == '*' || c == '?') continue;
    name += c;
  }
  // Removing one ".." can join two dots into another: repeat until none.
  for (size_t at = name.find(".."); at != std::string::npos; at = name.find("..")) name.erase(at, 2);
  // After the loop only an empty name or a single dot can match here: "..." has become ".", which
  // would name the directory itself.
  if (name.find_first_not_of('.') == std::string::npos) return LOCAL_NAME_FALLBACK;
  return name;
}

std::string QuotesDoubled(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (char c : field) {
    out += c;
    if (c == '"') out += '"';
  }
  return out;
}

}  // namespace memory
