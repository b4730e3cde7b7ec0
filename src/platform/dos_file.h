#pragma once
// Files as the DOS run-time gives them to the program: a file variable bound to a
// name, opened in records of a fixed size, read and written in whole records.
//
// Every operation runs checked or unchecked. A failed checked operation throws
// RunTimeError (the program ends with the run-time report). A failed unchecked one
// leaves its error number as the pending I/O status, which IoResult takes out. While
// a status is pending, every operation does nothing: an unchecked one returns at once
// (queries answer 0, Eof answers true), a checked one throws the pending error.
//
// Names are plain names of the current directory, matched without regard to case; a
// new file gets the name as given. A name with a drive or a directory in it is path
// not found (3). A directory counts as missing for Reset (2) and refuses Rewrite (5).
// "LPT1" (any case, with or without ':') is the printer device.
//
// The OS's errno becomes a DOS error number by the operation that met it:
//
//   errno                        open  create  rename  erase  read/seek/size  write/close/flush
//   ENOENT                       2     3       2       2      -               -
//   ENOTDIR ENAMETOOLONG ELOOP   3     3       3       3      -               -
//   EMFILE ENFILE                4     4       4       4      -               -
//   EACCES EPERM EEXIST EBUSY    5     5       5       5      5               5
//   EISDIR                       2     5       5       5      5               5
//   EBADF                        6     6       6       6      6               6
//   ENOSPC EDQUOT EFBIG          5     5       5       5      30              101
//   EROFS                        5     5       5       5      30              29
//   ENXIO ENODEV ENOMEDIUM       15    15      15      15     30              29
//   EIO                          30    29      29      29     30              29
//   anything else                5     5       5       5      30              29
//
// ("-": the column's last row.) Reading fewer bytes than asked is 100 (the bytes that
// came are in the buffer); writing fewer is 101. EROFS, ENXIO/ENODEV/ENOMEDIUM and EIO
// are first delivered to the critical-error handler (codes 0, 2, 12 on drive C:), before
// the operation returns its failure. Every failure of the printer device is a device
// critical error (ENOSPC: 9, out of paper; others as for a disk, else 12), then 29.
// The bytes written to "LPT1" go to the printout (platform/printing/printing.h).

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Io { Checked, Unchecked };
enum class FileAccess { ReadOnly, ReadWrite };

// Takes the pending I/O status out and leaves 0 behind.
int IoResult();
// Puts a status taken out back as the pending one (0: none pending), for a screen
// that runs an operation whatever is pending and leaves the failure to a later query.
void SetPendingIoStatus(int code);

// What DOS passes to the interrupt 24h handler: the error-information byte (bit 7 set
// for a device other than a disk; bit 0 set for a write), the drive (0 = A, 2 = C) and
// the critical-error code (0 write-protected, 2 drive not ready, 9 printer out of
// paper, 12 general failure).
using CriticalErrorHandler = std::function<void(std::uint8_t info, std::uint8_t drive, std::uint8_t code)>;
// Installs the handler and returns the previous one; an empty handler records nothing.
CriticalErrorHandler SetCriticalErrorHandler(CriticalErrorHandler handler);

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  void Assign(std::string_view name);
  // Binds a data file of the program (the title picture, the help text): the name as
  // given, opened where FindDataFile finds it. Only opening differs from Assign.
  void AssignDataFile(std::string_view name);
  const std::string& name() const { return name_; }
  bool IsOpen() const { return kind_ != Kind::Closed; }

  // Opens the existing file (an open file is closed first).
  void Reset(std::uint16_t record_size, FileAccess access = FileAccess::ReadWrite, Io io = Io::Checked);
  // Creates the file, or empties the existing one, for reading and writing. A name
  // that is a symbolic link, or one of several hard links, is replaced by a new file
  // of its own: what it led to is never emptied.
  void Rewrite(std::uint16_t record_size, Io io = Io::Checked);
  // Creates the file, or empties it, as a text file for output in bytes (as Rewrite).
  void RewriteText(Io io = Io::Checked);
  // Creates a file that no entry of the directory names yet (in any case), for reading
  // and writing; an existing name is refused with 5.
  void CreateNew(std::uint16_t record_size, Io io = Io::Checked);

  // Reads up to `records` whole records into the start of `buffer` (which must hold
  // them) and returns how many whole records came.
  std::size_t Read(std::span<std::uint8_t> buffer, std::size_t records, Io io = Io::Checked);
  // Writes the first `records` records of `data` (which must hold them).
  void Write(std::span<const std::uint8_t> data, std::size_t records, Io io = Io::Checked);
  void WriteText(std::span<const std::uint8_t> text, Io io = Io::Checked);

  // Record positions; seeking past the end is allowed, before the start is error 25.
  void Seek(std::int64_t record, Io io = Io::Checked);
  std::int64_t FilePos(Io io = Io::Checked);
  std::int64_t FileSize(Io io = Io::Checked);
  // True when the position is at or beyond the last byte.
  bool Eof(Io io = Io::Checked);

  // Makes what was written reach the disk.
  void Flush(Io io = Io::Checked);
  void Close(Io io = Io::Checked);

 private:
  enum class Kind { Closed, Disk, Device };
  enum class Creation { None, Replace, New };
  void Open(int flags, std::uint16_t record_size, FileAccess access, Creation creation, Io io);
  void ReleaseHandle();
  void WriteBytes(std::span<const std::uint8_t> bytes, Io io);

  std::string name_;
  std::optional<std::string> dataPath_;  // set by AssignDataFile when found elsewhere
  Kind kind_ = Kind::Closed;
  std::optional<int> fd_;
  std::uint16_t recordSize_ = 128;
  FileAccess access_ = FileAccess::ReadWrite;
};

// Renames a file of the current directory; a file already holding the new name (in
// any case) refuses it with 5, as DOS does.
void Rename(std::string_view old_name, std::string_view new_name, Io io = Io::Checked);
// Makes the current directory's entries, such as a name just given, reach the disk; a
// failure is a failed write of `name`.
void FlushDirectory(std::string_view name, Io io = Io::Checked);
void Erase(std::string_view name, Io io = Io::Checked);
// True when an entry of the current directory has this name, in any case, whatever it
// is (a file, a directory, a link that leads nowhere).
bool NameInUse(std::string_view name);

// Writes `bytes` as a new file for work that its own file refused: in the current
// directory, else (that folder gone, full or closed to us) in the home folder. The name
// is `stem` + `extension`, or `stem`-2 and so on when that is taken; nothing is
// replaced and no link followed. Runs apart from the run-time's file variables, like
// ReadFileQuietly: the pending status is left alone and no critical error is raised
// (injected create and write faults on the name count). The path written, with the
// reasons each place refused when none took it.
struct KeptAside {
  std::optional<std::string> path;
  std::vector<std::string> refusals;
  std::string currentFolder;  // the current directory's path; empty when it is gone
};
KeptAside KeepAside(std::string_view stem, std::string_view extension, std::span<const std::uint8_t> bytes);
// The same with `folder` in place of the current directory.
KeptAside KeepAsideIn(const std::string& folder, std::string_view stem, std::string_view extension,
                      std::span<const std::uint8_t> bytes);

// The small files a writer puts beside a month (its journal) and the record it puts
// back in place, apart from the run-time's file variables as KeepAside: the pending
// status is left alone, no critical error is raised, and injected faults on the name
// count (open and read for reading; create, write, flush, close and erase for writing).
// `dir` is the folder ("." for the current one); names are found there in any case.
// Each answers 0 or the errno that refused it.
//
// A new file, written whole and flushed, its entry in the folder too, before it
// returns 0; a name already there (in any case, whatever it is) is refused with EEXIST
// and left as it is, and what a failure made of the new file is removed.
int WriteSideFile(const std::string& dir, std::string_view name, std::span<const std::uint8_t> bytes);
// Removes it; with flushFolder the removal itself is made to reach the disk.
int EraseSideFile(const std::string& dir, std::string_view name, bool flushFolder);
// At most `most_bytes` of it; none when it is missing, a link or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadSideFile(const std::string& dir, std::string_view name,
                                                      std::size_t most_bytes);
// Bytes of the regular file `path` at `offset`: into `bytes` whole (0), or ERANGE
// for a file that ends before.
int ReadAt(const std::string& path, std::int64_t offset, std::span<std::uint8_t> bytes);
// Overwrites bytes of the existing regular file `path` at `offset` and flushes them.
int WriteAt(const std::string& path, std::int64_t offset, std::span<const std::uint8_t> bytes);

// An exclusive advisory lock (flock(2), whole file) on a month file, taken without
// waiting and held until Release or the end of the object. Every writer of a month file
// takes it, the log book and logbook-tool alike, so that two never overlap. A writer
// that renames a new file over the name holds its lock on the old one, so the lock
// counts only while the name still leads to the file that was locked.
class FileLock {
 public:
  enum class State {
    Held,      // this object holds it
    Busy,      // someone else holds it
    Unlocked,  // the file cannot be locked (missing, not a regular file, no locks here)
  };
  enum class Links { Follow, Refuse };
  FileLock() = default;
  ~FileLock() { Release(); }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // A file of the current directory, by its DOS name.
  State Take(std::string_view name);
  // A file by its path; with Links::Refuse a symbolic link is Unlocked with ELOOP.
  // After Unlocked, error() is the errno that says why (0: not a regular file).
  State TakePath(const std::string& path, Links links);
  void Release();
  bool held() const { return fd_.has_value(); }
  int fd() const { return fd_.value_or(-1); }
  int error() const { return error_; }
  bool busy() const { return error_ == EWOULDBLOCK; }

 private:
  std::optional<int> fd_;
  int error_ = 0;
};

// The first `most_bytes` bytes of a file of the current directory, read apart from the
// run-time's file variables: the pending I/O status is neither looked at nor changed
// and no critical error is raised, so a screen that only looks (the calendar, the
// search) leaves the status of the month it came from as it was. None when the file is
// missing, a directory or anything but a regular file, or cannot be read (injected
// open and read faults count).
std::optional<std::vector<std::uint8_t>> ReadFileQuietly(std::string_view name, std::size_t most_bytes);

}  // namespace platform
