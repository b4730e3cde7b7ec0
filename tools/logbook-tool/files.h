#pragma once
// How logbook-tool meets the disk. Reading takes regular files only, opened without
// waiting (a FIFO or a device never blocks it) and never past a limit (a link to
// /dev/zero or a sparse file of gigabytes cannot fill the memory). Writing puts a
// complete file under a temporary name of its own beside the target, flushes it and
// renames it into place, then flushes the folder: a link of the target's name is
// replaced, never followed, and a reader sees the old file or the new one.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "result.h"

namespace tool {

inline constexpr std::size_t kDefaultReadLimit = std::size_t{64} << 20;

// A file's bytes. A failure is refused when the entry is not a regular file, or too
// large: the message says which.
using FileBytes = Result<std::vector<std::uint8_t>>;
// At most `limit` bytes; a longer file is refused.
FileBytes ReadWholeFile(const std::string& path, std::size_t limit = kDefaultReadLimit);

// The same from a file already open, from its start.
FileBytes ReadOpenFile(int fd, std::size_t limit);

// "a directory", "a named pipe", ... for a file type from stat.
std::string FileKind(mode_t mode);

// Writes `bytes` as `path`. The mode of a regular file already there is kept; a file of
// that name that is neither a regular file nor a link is refused.
Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
// The same for writers that open their file by name (the PDF and PNG renderers): the
// writer is given a path in a private folder beside `path`.
using NamedWriter = std::function<Status(const std::string& path)>;
Status WriteFileAtomically(const std::string& path, const NamedWriter& writer);

// The same for a writer that hands out the file in pieces, so that it never has to
// be whole in memory.
using PieceSink = std::function<Status(std::span<const std::uint8_t>)>;
using PieceWriter = std::function<Status(const PieceSink& write)>;
Status WriteFileInPieces(const std::string& path, const PieceWriter& writer);

// A complete file waiting under a temporary name beside its target, for a caller that
// must do something between writing and renaming (take a lock on it). Destroying a
// staged file that was not committed removes it.
class StagedFile {
 public:
  StagedFile() = default;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;
  ~StagedFile();

  // Creates the temporary file exclusively (".NAME" + tag + six random characters),
  // writes, flushes it; its descriptor stays open.
  Status Stage(const std::string& target, std::span<const std::uint8_t> bytes, mode_t mode,
               const std::string& tag = "");
  // The same in pieces: Open creates the temporary, Append writes, Close flushes it and
  // lets its descriptor go.
  Status Open(const std::string& target, mode_t mode, const std::string& tag = "");
  Status Append(std::span<const std::uint8_t> bytes);
  Status Close();
  // Renames it over the target (or, with onlyIfAbsent, only where no file of that name
  // is there now) and flushes the folder.
  Status Commit(bool onlyIfAbsent = false);
  int fd() const { return fd_; }

 private:
  std::string target_;
  std::string temp_;
  int fd_ = -1;
  bool committed_ = false;
};

// The temporaries of one run of a writer into a folder (restore, import), so that a
// later run can tell a killed run's leftovers from those of a run still going. The run
// holds a lock file ".logbook-run-XXXXXX" locked (flock) from Begin until it goes, and
// its temporaries carry the same six characters (Tag() as StagedFile's tag). Begin first
// removes the temporaries of every run whose lock file is free or gone.
class TemporaryRun {
 public:
  TemporaryRun() = default;
  TemporaryRun(const TemporaryRun&) = delete;
  TemporaryRun& operator=(const TemporaryRun&) = delete;
  ~TemporaryRun();

  Status Begin(const std::string& dir);
  const std::string& Tag() const { return tag_; }

 private:
  std::string lockPath_;
  std::string tag_;
  int fd_ = -1;
};

// Takes the lock every writer of a month file takes, the log book's own, on `path`; a
// symbolic link of that name is refused, as no writer here writes through one. Held,
// it settles a journal that a write-back left beside the month (and says so on stderr). After a
// failure, lock.busy() tells another program's lock from any other reason.
Status LockMonth(platform::FileLock& lock, const std::string& path);

// A month about to be rewritten: what stands at its name and, for a month file, its
// bytes, read under its lock, which is held until the month is replaced.
struct MonthToWrite {
  std::string path;
  bool exists = false;
  std::vector<std::uint8_t> bytes;
  mode_t mode = 0;
  platform::FileLock lock;
};
// Looks at the name, refusing a symbolic link and anything but a regular file, and for a
// month file takes its lock and reads it (no more than the largest month). After a
// failure, lock.busy() tells a month another program holds.
Status OpenMonthToWrite(MonthToWrite& month);
// Writes the month's new bytes whole under a temporary of `run`, flushed and locked
// before it takes the name (so the name never stands for a month open to another
// writer meanwhile), then renames it; a month that was not there does not replace one
// another program made in the meantime.
Status CommitMonth(const MonthToWrite& month, std::span<const std::uint8_t> bytes, const TemporaryRun& run);

// The mode of a new file: 0666 less the umask.
mode_t NewFileMode();
// The folder that holds `path` ("." for a bare name).
std::string FolderOf(const std::string& path);
// Flushes a folder's entries to the disk.
Status SyncFolder(const std::string& dir);

}  // namespace tool
