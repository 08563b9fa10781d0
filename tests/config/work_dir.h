// A fresh temporary directory that is the current directory while it lives,
// so the qm.cfg and VUVOR.UIR of one test never meet those of another.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Makes a uniquely named temporary directory, moves the process into it, and on destruction moves
// back before deleting it with all it holds. The current directory belongs to the whole process,
// so objects that live at the same time must be nested. If the directory can't be made, the path
// stays empty, the process stays where it was and ok() is false, which a test has to check first.
class WorkDir {
 public:
  WorkDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-config-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so after success pattern is the real path.
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    old_ = std::filesystem::current_path();
    if (!path_.empty()) std::filesystem::current_path(path_);
  }
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
