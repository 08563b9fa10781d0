/*
 * Two checks on a path a chart might be saved to, one by file identity and one by the name's last
 * four characters.
 */
#include "view/chart_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <span>

#include "fmt/file_layer.h"

namespace view {

bool IsFileRead(const std::string& path, const ReadOutcome& outcome) {
  struct stat st {};
  // A path that stat cannot look up, such as a new name, counts as not read.
  if (::stat(path.c_str(), &st) != 0) return false;
  const std::pair<uint64_t, uint64_t> id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  return std::find(outcome.filesSeen.begin(), outcome.filesSeen.end(), id) != outcome.filesSeen.end();
}

bool EndsWithPrn(const std::string& path) {
  return path.size() >= 4 &&
         CompareStrings(std::span<const char>(path.data() + path.size() - 4, 4), 0, ".PRN", 0, false) == 0;
}

}  // namespace view
