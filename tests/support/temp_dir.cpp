/*
 * Makes and removes test directories, switches the current directory and back, and reads and
 * writes whole files in binary mode so that line ends stay as they are.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace qmtest {

TempDir::TempDir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, terminated copy.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data())) path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error-code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, std::string_view content) const {
  std::string path = File(name);
  WriteFile(path, content);
  return path;
}

std::string TempDir::Read(const std::string& name) const { return ReadFile(File(name)); }

// An empty dir, as from a TempDir that failed, changes nothing.
InDirectory::InDirectory(const std::string& dir) : saved_(std::filesystem::current_path()) {
  std::error_code ignored;
  if (!dir.empty()) std::filesystem::current_path(dir, ignored);
}

// In a WorkDir this runs before the base class removes the directory.
InDirectory::~InDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qmtest
