// The file layer: numbered file handles and the small string helpers.
//
// Files are opened, closed, read, written, positioned and sized through the
// layer's own handles 0 to 19 (0, 1 and 2 are standard input, output and
// error; FileOpen hands out 3 to 19).  All reading and writing of a file's
// contents by the program goes through the format engine (FormatToFile,
// ScanFromFile in fmt/format_engine.h), which uses the one file buffer of
// FILE_BUFFER_SIZE bytes.  The string helpers copy, compare and upper-case
// text at offsets without reading or writing outside the spans they are given.
//
// Contract
// - Statuses: each operation's result stands beside it below.  -1 is the
//   one failure of the handle operations; the system's cause is not kept.
// - The layer owns the program-wide table of handles and the files open in
//   it until FileClose (which removes the temporary of a replacement not
//   committed).  The file buffer is the format engine's.
// - The handle table has no lock: the handle operations are called from
//   the program's thread only.  The string helpers keep no state and may be
//   called from anywhere.
// - Nothing here throws.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// ---------------------------------------------------------------- constants

// FileOpen access
inline constexpr int16_t FILE_ACCESS_READ_WRITE = 0;  // created when missing
inline constexpr int16_t FILE_ACCESS_READ = 1;
inline constexpr int16_t FILE_ACCESS_WRITE = 2;       // created when missing
// FileOpen action (when the access may create)
inline constexpr int16_t FILE_ACTION_TRUNCATE = 0;    // existing contents removed
inline constexpr int16_t FILE_ACTION_APPEND = 1;      // every write goes to the end
inline constexpr int16_t FILE_ACTION_KEEP = 2;        // contents left unchanged
// FileOpen mode
inline constexpr int16_t FILE_MODE_BINARY = 0;
inline constexpr int16_t FILE_MODE_TEXT = 1;          // LF written as CR LF, CR LF read as LF, 26 ends the file

inline constexpr int16_t MAX_FILE_HANDLES = 20;       // handles 0 to 19
inline constexpr int FILE_BUFFER_SIZE = 256;

// FileSeek origin
inline constexpr int16_t FILE_SEEK_START = 0;
inline constexpr int16_t FILE_SEEK_CURRENT = 1;
inline constexpr int16_t FILE_SEEK_END = 2;

// ---------------------------------------------------------------- handles

// Opens a file; access, action and mode as the FILE_ constants above.
// Returns a handle 3 to 19, or -1 (argument out of range, the system refused
// the file, or all handles in use).
int16_t FileOpen(std::string_view name, int16_t access, int16_t action, int16_t mode);
// 0, or -1 (also for a handle outside 0 to 19 or not open).
int16_t FileClose(int16_t handle);
// Reads up to count bytes (at most buffer.size()); bytes read, 0 at end of
// file, -1 on error.  Handle 0 reads standard input.
// A text file read a byte at a time (as the format engine's scans read it)
// is read ahead in blocks; the position FileSeek gives and works from, and
// where a FileWrite or FileTruncate on the handle goes, are those of the
// bytes handed out.
int32_t FileRead(int16_t handle, std::span<char> buffer, uint32_t count);
// Writes count bytes (at most buffer.size()); bytes written, -1 on error or
// for a negative handle.
int32_t FileWrite(int16_t handle, std::span<const char> buffer, uint32_t count);
// New position; 0 for handles 0 to 2; -1 for a negative or unknown handle.
int32_t FileSeek(int16_t handle, int32_t offset, int16_t origin);
// 1 and the size; 0 when the file cannot be opened; -1 when no handle is free.
int16_t FileSize(std::string_view name, int32_t& size);
int16_t FileSize(std::string_view name, int32_t* size);
// Whether the handle was opened in binary mode (false for an unknown handle).
bool FileIsBinary(int16_t handle);
// The name of the file a path names, without its directory ("A.RNG" of
// "/bench/A.RNG"): what the program calls a file in a short note.
std::string_view FileNameOf(std::string_view path);

// ---------------------------------------------------------------- durable writes
//
// A file that must never be seen half written (qm.cfg, a setting file) is
// written as a replacement: a new temporary file beside the file it is to
// replace, which the program creates itself (exclusively, so never through
// a link or into a file that was there), made durable through its own
// descriptor and renamed over the target only once it is complete.  A file
// that is written as it grows (a data file) is synced through its handle,
// cut back to its last whole line, and watched for being removed.

// FileOpenReplacement: what a symbolic link at the target's name means.
inline constexpr int16_t FILE_REPLACE_NAME = 0;   // the link itself is replaced
inline constexpr int16_t FILE_REPLACE_LINKED = 1; // the file it names is replaced; the link stays

// Opens a new temporary file for writing (mode as FileOpen's) that is to
// take target's place.  It stands in target's directory (the directory of
// the file a link names, with FILE_REPLACE_LINKED) and has target's
// permissions, or those of a new file (0666 less the umask).  Returns a
// handle, or -1 when the temporary cannot be created or target is there but
// may not be written or is no plain file (or link, with FILE_REPLACE_NAME).
int16_t FileOpenReplacement(std::string_view target, int16_t links, int16_t mode);
// Syncs a replacement to disk through its handle, closes it and renames it
// over its target (its directory entry is synced too).  0, or -1: the
// temporary is removed and the target is as it was.  The handle is closed
// either way.  FileClose of a replacement that was not committed removes
// the temporary: the target is never touched.
int16_t FileCommit(int16_t handle);
// The file's contents on the disk, and the entry naming it; 0, or -1.
int16_t FileSync(int16_t handle);
// Cuts the file to size bytes and puts the position there; 0, or -1.
int16_t FileTruncate(int16_t handle, int32_t size);
// 1 while the open file has a name in some directory, 0 once it has been
// removed (what is written to it then is lost), -1 for a handle not open.
int16_t FileLinked(int16_t handle);

// ---------------------------------------------------------------- string helpers
//
// Text areas are spans; the end of a span counts as its NUL, so no helper
// reads or writes outside the buffer it was given.

// Copies at most n characters of source from sourceOffset (up to its NUL) to
// destination at destinationOffset and writes a NUL after them.  Overlapping
// text is moved intact.  The copy is cut so that it and its NUL fit the
// destination.  Returns destination.data().
char* CopyString(std::span<char> destination, int32_t destinationOffset, std::span<const char> source,
                 int32_t sourceOffset, int32_t n);
// -1, 0 or 1 by the first difference; without caseSensitive 'A'-'Z' count as 'a'-'z'.
int16_t CompareStrings(std::span<const char> a, int32_t aOffset, std::span<const char> b, int32_t bOffset,
                       bool caseSensitive);
// The same over exactly count bytes, NULs included; bytes past the end of a
// span compare as lower than any byte present.
int16_t CompareBytes(std::span<const char> a, int32_t aOffset, std::span<const char> b, int32_t bOffset,
                     int32_t count, bool caseSensitive);
// Characters before the NUL (or the span's size).
int32_t StringLength(std::span<const char> text);
// 'a'-'z' to 'A'-'Z' in place, up to the NUL; returns text.data().
char* StringToUpper(std::span<char> text);

namespace qmfmt {

// Called by FileWrite with the handle and the byte count of every write the
// caller asked for (before line-end translation); nullptr to stop.  Lets the
// tests see how the engine blocks its file output.
using WriteObserver = void (*)(int16_t handle, uint32_t count);
void SetWriteObserver(WriteObserver observer);

}  // namespace qmfmt
