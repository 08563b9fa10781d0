// Temporary directories for tests: a fresh directory per test, removed with
// its contents afterwards, and the current directory changed for a while.
//
// Contract
// - TempDir makes "<prefix>-XXXXXX" under $TMPDIR (or /tmp); Ok() is false
//   when that failed (Path() is then empty).  The destructor removes the
//   directory and everything in it (symbolic links are removed, never
//   followed).
// - InDirectory makes a directory the current one while it lives and gives
//   the old one back after.  WorkDir is a TempDir that is the current
//   directory while it lives: what the program writes with relative names
//   (qm.cfg, link files, data files) stays in the test's own directory, so
//   tests run in parallel.
// - Nothing here uses fixed paths.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qmtest {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "qm-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool Ok() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Writes a file in the directory (replacing it); returns its path.
  std::string Write(const std::string& name, std::string_view content) const;
  // The contents of a file in the directory ("" when it cannot be read).
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

class InDirectory {
 public:
  explicit InDirectory(const std::string& dir);
  ~InDirectory();
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

class WorkDir : public TempDir {
 public:
  explicit WorkDir(const std::string& prefix = "qm-test") : TempDir(prefix), here_(Path()) {}

 private:
  InDirectory here_;
};

// A whole file as bytes ("" when it cannot be read), and a file written
// with exactly these bytes.
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace qmtest
