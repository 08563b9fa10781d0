// File layer: numbered handles over the system's file descriptors, and the
// string helpers.
#include "fmt/format_engine.h"

int16_t FileOpen(std::string_view, int16_t, int16_t, int16_t) { return -1; }
int16_t FileClose(int16_t) { return -1; }
int32_t FileRead(int16_t, std::span<char>, uint32_t) { return -1; }
int32_t FileWrite(int16_t, std::span<const char>, uint32_t) { return -1; }
int32_t FileSeek(int16_t, int32_t, int16_t) { return -1; }
int16_t FileSize(std::string_view, int32_t& size) {
  size = 0;
  return 0;
}
int16_t FileSize(std::string_view name, int32_t* size) {
  int32_t s = 0;
  int16_t r = FileSize(name, s);
  if (size != nullptr) *size = s;
  return r;
}
bool FileIsBinary(int16_t) { return false; }
char* CopyString(std::span<char> d, int32_t, std::span<const char>, int32_t, int32_t) { return d.data(); }
int16_t CompareStrings(std::span<const char>, int32_t, std::span<const char>, int32_t, bool) { return 0; }
int16_t CompareBytes(std::span<const char>, int32_t, std::span<const char>, int32_t, int32_t, bool) { return 0; }
int32_t StringLength(std::span<const char>) { return 0; }
char* StringToUpper(std::span<char> t) { return t.data(); }
