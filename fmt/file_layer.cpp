// File layer: numbered handles over the system's file descriptors, text-mode
// line ends, and the string helpers.
//
// Handles are the layer's own small numbers, 0 to 19, so that a handle always
// fits the binary-mode table whatever descriptor number the system gives:
// 0, 1 and 2 are standard input, output and error; FileOpen hands out the
// lowest free number from 3 up.  Standard handles pass bytes unchanged.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "fmt/file_layer.h"

namespace qmfmt {
namespace {

struct HandleSlot {
  int fd = -1;
  bool open = false;
  bool binary = false;
  std::string path;    // the name it was opened under (a replacement's temporary)
  std::string target;  // the file a replacement takes the place of; empty for others
  // A text file read a byte at a time (the format engine's scans) is read
  // ahead in blocks: the bytes read from the file and not yet handed out,
  // from aheadUsed on.  The handle's position is the descriptor's less
  // those bytes.
  std::string ahead;
  std::size_t aheadUsed = 0;

  std::size_t Unconsumed() const { return ahead.size() - aheadUsed; }
  void DropAhead() {
    ahead.clear();
    aheadUsed = 0;
  }
};

HandleSlot handles[MAX_FILE_HANDLES] = {{0, true, false, {}, {}, {}, 0}, {1, true, false, {}, {}, {}, 0},
                                        {2, true, false, {}, {}, {}, 0}};
WriteObserver writeObserver = nullptr;

constexpr char CTRL_Z = 26;

HandleSlot* SlotOf(int16_t handle) {
  if (handle < 0 || handle >= MAX_FILE_HANDLES || !handles[handle].open) return nullptr;
  return &handles[handle];
}

bool IsStandard(int16_t handle) { return handle >= 0 && handle <= 2; }

// The lowest free handle from 3 up, or -1.
int16_t FreeHandle() {
  for (int16_t h = 3; h < MAX_FILE_HANDLES; ++h)
    if (!handles[h].open) return h;
  return -1;
}

bool ValidName(std::string_view name) { return !name.empty() && name.find('\0') == std::string_view::npos; }

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncDescriptor(int fd) {
  int status = 0;
  do {
    status = ::fsync(fd);
  } while (status != 0 && errno == EINTR);
  return status == 0;
}

// The directory's own entry for a file is made durable too, so a new name
// or a rename survives a power failure.  A directory that cannot be synced
// (some file systems refuse) changes nothing: the file itself is complete.
void SyncDirectoryOf(const std::string& path) {
  const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  SyncDescriptor(fd);
  ::close(fd);
}

// The file a chain of symbolic links at path names in the end (path itself
// when it is no link, also a name where nothing stands yet); empty for a
// loop of links or one that cannot be read.
std::string FollowLinks(std::string path) {
  constexpr int MAX_LINKS = 40;  // the system's own limit
  for (int hops = 0; hops < MAX_LINKS; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char to[4096];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof to) return {};
    std::string next(to, static_cast<size_t>(n));
    path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return {};
}

mode_t NewFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

ssize_t ReadRaw(int fd, char* buffer, std::size_t count) {
  for (;;) {
    ssize_t r = ::read(fd, buffer, count);
    if (r < 0 && errno == EINTR) continue;
    return r;
  }
}

bool WriteAll(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    ssize_t w = ::write(fd, data, count);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) return false;
    data += w;
    count -= static_cast<std::size_t>(w);
  }
  return true;
}

// Text-mode read: CR LF becomes LF, byte 26 ends the file.  The descriptor is
// left just after the last byte handed out (a CR looked at to pair it with a
// following LF, or a byte 26, is stepped back over), so FileSeek positions
// stay those of the file.
int32_t ReadText(int fd, char* buffer, std::size_t count) {
  ssize_t got = ReadRaw(fd, buffer, count);
  if (got <= 0) return static_cast<int32_t>(got);
  std::size_t in = 0;
  std::size_t out = 0;
  const std::size_t n = static_cast<std::size_t>(got);
  while (in < n) {
    char c = buffer[in];
    if (c == CTRL_Z) {
      // Leave the descriptor on the 26 so that every later read also ends.
      if (::lseek(fd, -static_cast<off_t>(n - in), SEEK_CUR) < 0) return -1;
      return static_cast<int32_t>(out);
    }
    if (c == '\r') {
      if (in + 1 < n) {
        if (buffer[in + 1] == '\n') {
          ++in;
          c = '\n';
        }
      } else {
        char next = 0;
        ssize_t r = ReadRaw(fd, &next, 1);
        if (r < 0) return -1;
        if (r == 1) {
          if (next == '\n') {
            c = '\n';
          } else if (::lseek(fd, -1, SEEK_CUR) < 0) {
            return -1;
          }
        }
      }
    }
    buffer[out++] = c;
    ++in;
  }
  return static_cast<int32_t>(out);
}

constexpr std::size_t READ_AHEAD = 512;

enum class Ahead { Byte, Empty, End, Error };

// The next byte of what a text handle read ahead, as text mode gives it (a
// CR followed by LF as one LF, the LF read after a CR at the end of the
// block when needed); End at a byte 26, which stays so that every later
// read ends too; Empty when nothing is left.
Ahead TakeAhead(HandleSlot& slot, char& c) {
  if (slot.aheadUsed == slot.ahead.size()) return Ahead::Empty;
  c = slot.ahead[slot.aheadUsed];
  if (c == CTRL_Z) return Ahead::End;
  if (c == '\r') {
    if (slot.aheadUsed + 1 == slot.ahead.size()) {
      char next = 0;
      const ssize_t r = ReadRaw(slot.fd, &next, 1);
      if (r < 0) return Ahead::Error;
      if (r == 1) slot.ahead.push_back(next);
    }
    if (slot.aheadUsed + 1 < slot.ahead.size() && slot.ahead[slot.aheadUsed + 1] == '\n') {
      ++slot.aheadUsed;
      c = '\n';
    }
  }
  ++slot.aheadUsed;
  return Ahead::Byte;
}

// A read of a text handle: first what was read ahead, then straight from
// the file; a read of one byte when nothing is left reads a block ahead.
int32_t ReadTextHandle(HandleSlot& slot, char* buffer, std::size_t count) {
  std::size_t produced = 0;
  while (produced < count) {
    char c = 0;
    const Ahead taken = TakeAhead(slot, c);
    if (taken == Ahead::Byte) {
      buffer[produced++] = c;
      continue;
    }
    if (taken == Ahead::Error) return -1;
    if (taken == Ahead::End) break;
    if (count - produced > 1) {
      const int32_t r = ReadText(slot.fd, buffer + produced, count - produced);
      if (r < 0) return -1;
      produced += static_cast<std::size_t>(r);
      break;
    }
    slot.ahead.resize(READ_AHEAD);
    slot.aheadUsed = 0;
    const ssize_t r = ReadRaw(slot.fd, slot.ahead.data(), READ_AHEAD);
    if (r < 0) {
      slot.DropAhead();
      return -1;
    }
    slot.ahead.resize(static_cast<std::size_t>(r));
    if (r == 0) break;
  }
  return static_cast<int32_t>(produced);
}

// Puts the descriptor back where the handle stands, so that a write or a
// cut works at the handle's position; false when the system refuses.
bool GiveBackAhead(HandleSlot& slot) {
  if (slot.Unconsumed() > 0 && ::lseek(slot.fd, -static_cast<off_t>(slot.Unconsumed()), SEEK_CUR) < 0) return false;
  slot.DropAhead();
  return true;
}

// Text-mode write: every LF goes out as CR LF.
bool WriteText(int fd, const char* data, std::size_t count) {
  char block[2 * 256];
  std::size_t used = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (data[i] == '\n') block[used++] = '\r';
    block[used++] = data[i];
    if (used >= sizeof block - 1) {
      if (!WriteAll(fd, block, used)) return false;
      used = 0;
    }
  }
  return used == 0 || WriteAll(fd, block, used);
}

}  // namespace

void SetWriteObserver(WriteObserver observer) { writeObserver = observer; }

}  // namespace qmfmt

using qmfmt::handles;

int16_t FileOpen(std::string_view name, int16_t access, int16_t action, int16_t mode) {
  int flags = 0;
  switch (access) {
    case FILE_ACCESS_READ_WRITE: flags = O_RDWR | O_CREAT; break;
    case FILE_ACCESS_READ: flags = O_RDONLY; break;
    case FILE_ACCESS_WRITE: flags = O_WRONLY | O_CREAT; break;
    default: return -1;
  }
  switch (action) {
    case FILE_ACTION_TRUNCATE:
      if (access != FILE_ACCESS_READ) flags |= O_TRUNC;
      break;
    case FILE_ACTION_APPEND: flags |= O_APPEND; break;
    case FILE_ACTION_KEEP: break;
    default: return -1;
  }
  if (mode != FILE_MODE_BINARY && mode != FILE_MODE_TEXT) return -1;
  if (!qmfmt::ValidName(name)) return -1;
  const int16_t handle = qmfmt::FreeHandle();
  if (handle < 0) return -1;
  std::string path(name);
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  handles[handle] = {fd, true, mode == FILE_MODE_BINARY, std::move(path), {}, {}, 0};
  return handle;
}

int16_t FileClose(int16_t handle) {
  qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr) return -1;
  // The standard handles stay open for the whole run.
  if (qmfmt::IsStandard(handle)) return 0;
  int r = ::close(slot->fd);
  // A replacement given up: its target stays as it was.
  if (!slot->target.empty()) ::unlink(slot->path.c_str());
  *slot = qmfmt::HandleSlot{};
  return r == 0 ? 0 : -1;
}

int32_t FileRead(int16_t handle, std::span<char> buffer, uint32_t count) {
  qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr) return -1;
  std::size_t n = std::min<std::size_t>({count, buffer.size(), static_cast<std::size_t>(INT32_MAX)});
  if (n == 0) return 0;
  if (slot->binary || qmfmt::IsStandard(handle)) {
    ssize_t r = qmfmt::ReadRaw(slot->fd, buffer.data(), n);
    return r < 0 ? -1 : static_cast<int32_t>(r);
  }
  return qmfmt::ReadTextHandle(*slot, buffer.data(), n);
}

int32_t FileWrite(int16_t handle, std::span<const char> buffer, uint32_t count) {
  qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr) return -1;
  std::size_t n = std::min<std::size_t>({count, buffer.size(), static_cast<std::size_t>(INT32_MAX)});
  if (qmfmt::writeObserver != nullptr) qmfmt::writeObserver(handle, static_cast<uint32_t>(n));
  if (n == 0) return 0;
  if (!qmfmt::GiveBackAhead(*slot)) return -1;
  bool ok = (slot->binary || qmfmt::IsStandard(handle)) ? qmfmt::WriteAll(slot->fd, buffer.data(), n)
                                                         : qmfmt::WriteText(slot->fd, buffer.data(), n);
  return ok ? static_cast<int32_t>(n) : -1;
}

int32_t FileSeek(int16_t handle, int32_t offset, int16_t origin) {
  if (handle < 0) return -1;
  if (qmfmt::IsStandard(handle)) return 0;
  qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr) return -1;
  int whence;
  switch (origin) {
    case FILE_SEEK_START: whence = SEEK_SET; break;
    case FILE_SEEK_CURRENT: whence = SEEK_CUR; break;
    case FILE_SEEK_END: whence = SEEK_END; break;
    default: return -1;
  }
  // What was read ahead counts as not read yet.
  const off_t unconsumed = static_cast<off_t>(slot->Unconsumed());
  if (whence == SEEK_CUR && offset == 0) {
    const off_t here = ::lseek(slot->fd, 0, SEEK_CUR);
    if (here < 0 || here - unconsumed > INT32_MAX) return -1;
    return static_cast<int32_t>(here - unconsumed);
  }
  off_t r = ::lseek(slot->fd, whence == SEEK_CUR ? offset - unconsumed : offset, whence);
  if (r < 0) return -1;
  slot->DropAhead();
  if (r > INT32_MAX) return -1;
  return static_cast<int32_t>(r);
}

int16_t FileSize(std::string_view name, int32_t& size) {
  size = 0;
  if (qmfmt::FreeHandle() < 0) return -1;
  errno = 0;
  int16_t h = FileOpen(name, FILE_ACCESS_READ, FILE_ACTION_KEEP, FILE_MODE_BINARY);
  // The system's own limit on open files counts as too many files open too.
  if (h < 0) return (errno == EMFILE || errno == ENFILE) ? -1 : 0;
  int32_t end = FileSeek(h, 0, FILE_SEEK_END);
  FileClose(h);
  if (end < 0) return 0;
  size = end;
  return 1;
}

int16_t FileSize(std::string_view name, int32_t* size) {
  int32_t s = 0;
  int16_t r = FileSize(name, s);
  if (size != nullptr) *size = s;
  return r;
}

std::string_view FileNameOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool FileIsBinary(int16_t handle) {
  const qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  return slot != nullptr && slot->binary;
}

// ---------------------------------------------------------------- durable writes

int16_t FileOpenReplacement(std::string_view target, int16_t links, int16_t mode) {
  if (mode != FILE_MODE_BINARY && mode != FILE_MODE_TEXT) return -1;
  if (links != FILE_REPLACE_NAME && links != FILE_REPLACE_LINKED) return -1;
  if (!qmfmt::ValidName(target)) return -1;
  const int16_t handle = qmfmt::FreeHandle();
  if (handle < 0) return -1;
  std::string replaced = links == FILE_REPLACE_LINKED ? qmfmt::FollowLinks(std::string(target)) : std::string(target);
  if (replaced.empty()) return -1;

  // What stands at the name now: nothing, a plain file (or, replaced by
  // name, a link), which must be one the program may write, as if it were
  // opened for writing.  Its permissions go over to the new file.
  mode_t permissions = qmfmt::NewFilePermissions();
  struct stat st {};
  if (::lstat(replaced.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return -1;
    struct stat named {};
    if (::stat(replaced.c_str(), &named) == 0) {
      if (::faccessat(AT_FDCWD, replaced.c_str(), W_OK, AT_EACCESS) != 0) return -1;
      if (S_ISREG(named.st_mode)) permissions = named.st_mode & 0777;
    }
  } else if (errno != ENOENT) {
    return -1;
  }

  // Created exclusively: a name that is taken, by a file or a link, is
  // never opened, so nothing that stood there is written through.
  std::string temporary = replaced + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fchmod(fd, permissions) != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return -1;
  }
  handles[handle] = {fd, true, mode == FILE_MODE_BINARY, std::move(temporary), std::move(replaced), {}, 0};
  return handle;
}

int16_t FileCommit(int16_t handle) {
  qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr || slot->target.empty()) return -1;
  bool done = qmfmt::SyncDescriptor(slot->fd);
  done = ::close(slot->fd) == 0 && done;
  done = done && ::rename(slot->path.c_str(), slot->target.c_str()) == 0;
  if (done) {
    qmfmt::SyncDirectoryOf(slot->target);
  } else {
    ::unlink(slot->path.c_str());
  }
  *slot = qmfmt::HandleSlot{};
  return done ? 0 : -1;
}

int16_t FileSync(int16_t handle) {
  qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr) return -1;
  if (qmfmt::IsStandard(handle)) return 0;
  if (!qmfmt::SyncDescriptor(slot->fd)) return -1;
  qmfmt::SyncDirectoryOf(slot->path);
  return 0;
}

int16_t FileTruncate(int16_t handle, int32_t size) {
  qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr || size < 0 || qmfmt::IsStandard(handle)) return -1;
  slot->DropAhead();  // the position goes to the cut
  int r;
  do {
    r = ::ftruncate(slot->fd, size);
  } while (r != 0 && errno == EINTR);
  if (r != 0) return -1;
  return ::lseek(slot->fd, size, SEEK_SET) < 0 ? -1 : 0;
}

int16_t FileLinked(int16_t handle) {
  const qmfmt::HandleSlot* slot = qmfmt::SlotOf(handle);
  if (slot == nullptr) return -1;
  struct stat st {};
  if (::fstat(slot->fd, &st) != 0) return -1;
  return st.st_nlink > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- string helpers

namespace {

// Characters of text from offset up to its NUL or its end.
std::size_t TextFrom(std::span<const char> text, int32_t offset, const char** start) {
  if (offset < 0 || static_cast<std::size_t>(offset) >= text.size()) {
    *start = nullptr;
    return 0;
  }
  *start = text.data() + offset;
  std::size_t room = text.size() - static_cast<std::size_t>(offset);
  const void* nul = std::memchr(*start, 0, room);
  return nul == nullptr ? room : static_cast<std::size_t>(static_cast<const char*>(nul) - *start);
}

int LowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

int16_t Sign(int d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// -1, 0 or 1 by the first byte that differs (without caseSensitive 'A'-'Z'
// as 'a'-'z'); when one run is the start of the other, the shorter is lower.
int16_t CompareRuns(const char* pa, std::size_t na, const char* pb, std::size_t nb, bool caseSensitive) {
  std::size_t n = std::min(na, nb);
  for (std::size_t i = 0; i < n; ++i) {
    int ca = static_cast<unsigned char>(pa[i]);
    int cb = static_cast<unsigned char>(pb[i]);
    if (!caseSensitive) {
      ca = LowerAscii(ca);
      cb = LowerAscii(cb);
    }
    if (ca != cb) return Sign(ca - cb);
  }
  return Sign(static_cast<int>(na > nb) - static_cast<int>(nb > na));
}

}  // namespace

char* CopyString(std::span<char> destination, int32_t destinationOffset, std::span<const char> source,
                 int32_t sourceOffset, int32_t n) {
  if (destinationOffset < 0 || static_cast<std::size_t>(destinationOffset) >= destination.size()) {
    return destination.data();
  }
  const char* from = nullptr;
  std::size_t length = TextFrom(source, sourceOffset, &from);
  length = std::min<std::size_t>(length, n < 0 ? 0 : static_cast<std::size_t>(n));
  std::size_t room = destination.size() - static_cast<std::size_t>(destinationOffset) - 1;
  length = std::min(length, room);
  char* to = destination.data() + destinationOffset;
  // memmove moves overlapping text intact, whichever way the two overlap.
  if (length > 0) std::memmove(to, from, length);
  to[length] = '\0';
  return destination.data();
}

int16_t CompareStrings(std::span<const char> a, int32_t aOffset, std::span<const char> b, int32_t bOffset,
                       bool caseSensitive) {
  const char* pa = nullptr;
  const char* pb = nullptr;
  std::size_t na = TextFrom(a, aOffset, &pa);
  std::size_t nb = TextFrom(b, bOffset, &pb);
  return CompareRuns(pa, na, pb, nb, caseSensitive);
}

int16_t CompareBytes(std::span<const char> a, int32_t aOffset, std::span<const char> b, int32_t bOffset,
                     int32_t count, bool caseSensitive) {
  if (count <= 0) return 0;
  auto available = [](std::span<const char> s, int32_t offset) -> std::size_t {
    if (offset < 0 || static_cast<std::size_t>(offset) > s.size()) return 0;
    return s.size() - static_cast<std::size_t>(offset);
  };
  std::size_t na = std::min<std::size_t>(available(a, aOffset), static_cast<std::size_t>(count));
  std::size_t nb = std::min<std::size_t>(available(b, bOffset), static_cast<std::size_t>(count));
  // An offset that leaves nothing gives no bytes, and its place is never read.
  const char* pa = na > 0 ? a.data() + aOffset : a.data();
  const char* pb = nb > 0 ? b.data() + bOffset : b.data();
  return CompareRuns(pa, na, pb, nb, caseSensitive);
}

int32_t StringLength(std::span<const char> text) {
  if (text.empty()) return 0;
  const void* nul = std::memchr(text.data(), 0, text.size());
  return static_cast<int32_t>(nul == nullptr ? text.size() : static_cast<const char*>(nul) - text.data());
}

char* StringToUpper(std::span<char> text) {
  for (char& c : text) {
    if (c == '\0') break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return text.data();
}
