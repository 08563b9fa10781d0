// A fresh temporary directory that is the current directory while it lives,
// so the files of one test never meet those of another.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-settings-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    old_ = std::filesystem::current_path();
    if (!path_.empty()) std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
  std::filesystem::path old_;
};
