#include "files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "monthlog/month_file.h"
#include "monthlog/month_journal.h"
#include "platform/posix_io.h"

namespace tool {
namespace {

std::string Errno() { return std::strerror(errno); }

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary's name: beside the target, with a leading dot and a suffix after the
// extension, so a half-written file is never taken for a month file or a picture.
std::string TemporaryPattern(const std::string& target, const std::string& tag = "") {
  const std::size_t slash = target.find_last_of('/');
  return (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + "." + BaseOf(target) + tag + ".XXXXXX";
}

// What may stand at a name that is about to be replaced, and the mode the new file gets.
Status ReplaceableMode(const std::string& path, mode_t& mode) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Failure{path + ": " + Errno()};
    mode = NewFileMode();
    return {};
  }
  if (S_ISREG(st.st_mode)) {
    mode = st.st_mode & 07777;
  } else if (S_ISLNK(st.st_mode)) {
    mode = NewFileMode();  // the link itself is replaced; what it points to is left alone
  } else {
    return Failure{path + " is " + FileKind(st.st_mode) + "; it is not replaced"};
  }
  return {};
}

}  // namespace

std::string FileKind(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "not a regular file";
}

FileBytes ReadWholeFile(const std::string& path, std::size_t limit) {
  // O_NONBLOCK: opening a FIFO without a writer, or some devices, would wait otherwise.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Failure{Errno()};
  FileBytes result = ReadOpenFile(fd, limit);
  close(fd);
  return result;
}

FileBytes ReadOpenFile(int fd, std::size_t limit) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return Failure{Errno()};
  if (!S_ISREG(st.st_mode)) return Failure{FileKind(st.st_mode), true};
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    return Failure{std::to_string(st.st_size) + " bytes long, more than " + std::to_string(limit), true};
  // A buffer of the file's own size and one byte more, which shows a file that grew or
  // lies about its size; it grows (never past the limit and one) only for such a file.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t done = 0;
  for (;;) {
    if (done == bytes.size()) {
      if (bytes.size() > limit) break;
      bytes.resize(std::min(limit + 1, bytes.size() * 2));
    }
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{Errno()};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done > limit) return Failure{"more than " + std::to_string(limit) + " bytes long", true};
  bytes.resize(done);
  return bytes;
}

namespace {

constexpr char kRunLockPrefix[] = ".logbook-run-";
constexpr char kRunTagPrefix[] = ".run-";
constexpr std::size_t kTokenLength = 6;  // mkostemp's XXXXXX

bool IsToken(std::string_view text) {
  return text.size() == kTokenLength &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// The run token of a run's lock file or temporary (".NAME.run-TOKEN.XXXXXX"), or "".
std::string TokenOf(std::string_view name) {
  if (name.starts_with(kRunLockPrefix)) {
    const std::string_view token = name.substr(sizeof kRunLockPrefix - 1);
    return IsToken(token) ? std::string(token) : "";
  }
  const std::size_t tag = name.rfind(kRunTagPrefix);
  if (!name.starts_with('.') || tag == std::string_view::npos) return "";
  const std::string_view rest = name.substr(tag + sizeof kRunTagPrefix - 1);
  if (rest.size() != 2 * kTokenLength + 1 || rest[kTokenLength] != '.' || !IsToken(rest.substr(0, kTokenLength)) ||
      !IsToken(rest.substr(kTokenLength + 1)))
    return "";
  return std::string(rest.substr(0, kTokenLength));
}

// True when `fd`, open on `path`, is still what the name stands for.
bool StillNamed(int fd, const std::string& path) {
  struct stat held {
  }, named{};
  return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// Removes the temporaries of runs that are over: a run's lock file that can be locked
// (or made, when it is gone) belongs to no run still going.
void RemoveLeftovers(const std::string& dir) {
  std::map<std::string, std::vector<std::string>> byToken;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* entry = readdir(d))
      if (std::string token = TokenOf(entry->d_name); !token.empty()) byToken[token].push_back(entry->d_name);
    closedir(d);
  }
  for (const auto& [token, names] : byToken) {
    const std::string lockPath = dir + "/" + kRunLockPrefix + token;
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, lockPath)) {
      for (const std::string& name : names)
        if (name.rfind(kRunLockPrefix, 0) != 0) unlink((dir + "/" + name).c_str());
      unlink(lockPath.c_str());  // while it is held, so no new run takes the token meanwhile
    }
    close(fd);
  }
}

}  // namespace

TemporaryRun::~TemporaryRun() {
  if (fd_ < 0) return;
  unlink(lockPath_.c_str());
  close(fd_);
}

Status TemporaryRun::Begin(const std::string& dir) {
  RemoveLeftovers(dir);
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::string path = dir + "/" + kRunLockPrefix + "XXXXXX";
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return Failure{"cannot create a lock file in " + dir + ": " + Errno()};
    // Another run's clean-up may have taken the new file for a leftover before it was
    // locked: then it is gone, or locked by that run, and another name is tried.
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path)) {
      fd_ = fd;
      lockPath_ = path;
      tag_ = kRunTagPrefix + path.substr(path.size() - kTokenLength);
      return {};
    }
    close(fd);
  }
  return Failure{"cannot take a lock file in " + dir};
}

// What a writer tells of a journal it settled: nothing when there was nothing to do.
void TellSettlement(const std::string& path, const monthlog::Settlement& settled) {
  const std::string day = " of day " + std::to_string(settled.day);
  switch (settled.what) {
    case monthlog::Settled::Replayed:
      std::fprintf(stderr, "logbook-tool: %s: the write%s that had not ended is completed from its journal\n",
                   path.c_str(), day.c_str());
      break;
    case monthlog::Settled::KeptAside:
      std::fprintf(stderr,
                   "logbook-tool: %s: a journal%s does not fit the day as this folder holds it (written on "
                   "another machine?); it is left out of the month and its entries are kept in %s\n",
                   path.c_str(), day.c_str(), settled.keptPath.c_str());
      break;
    case monthlog::Settled::Left:
      std::fprintf(stderr, "logbook-tool: %s: its journal could not be settled; it stays for the next writer\n",
                   path.c_str());
      break;
    default: break;
  }
}

Status LockMonth(platform::FileLock& lock, const std::string& path) {
  switch (lock.TakePath(path, platform::FileLock::Links::Refuse)) {
    case platform::FileLock::State::Held:
      // A write-back that did not end is finished (or kept aside) before anything is read.
      TellSettlement(path, monthlog::SettleJournal(FolderOf(path), BaseOf(path)));
      return {};
    case platform::FileLock::State::Busy: return Failure{path + " is locked by another program"};
    case platform::FileLock::State::Unlocked: break;
  }
  if (lock.error() == ELOOP) return Failure{path + " is a symbolic link"};
  if (lock.error() != 0) return Failure{path + ": " + std::strerror(lock.error())};
  struct stat st {};
  return Failure{path + " is " + (lstat(path.c_str(), &st) == 0 ? FileKind(st.st_mode) : "gone")};
}

Status OpenMonthToWrite(MonthToWrite& month) {
  struct stat st {};
  if (lstat(month.path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Failure{month.path + ": " + Errno()};
    month.exists = false;
    return {};
  }
  month.exists = true;
  if (S_ISLNK(st.st_mode)) {
    // Replacing the link would part it from the file it points to; writing through it
    // is what no writer here does.
    struct stat target {};
    const std::string to = stat(month.path.c_str(), &target) == 0 ? " to " + FileKind(target.st_mode) : "";
    return Failure{month.path + " is a symbolic link" + to +
                   "; no month is written through a link (name the folder of the file it points to)"};
  }
  if (!S_ISREG(st.st_mode)) return Failure{"not a month file: " + month.path + " is " + FileKind(st.st_mode)};
  if (Status taken = LockMonth(month.lock, month.path); !taken.ok()) return taken;
  FileBytes file = ReadOpenFile(month.lock.fd(), monthlog::kLargestMonthBytes);
  if (!file.ok())
    return Failure{(file.failure().refused ? "not a month file: " + month.path + " is " : month.path + ": ") +
                   file.message()};
  struct stat locked {};
  if (fstat(month.lock.fd(), &locked) != 0) return Failure{month.path + ": " + Errno()};
  month.bytes = std::move(file.value());
  month.mode = locked.st_mode & 07777;
  return {};
}

Status CommitMonth(const MonthToWrite& month, std::span<const std::uint8_t> bytes, const TemporaryRun& run) {
  StagedFile staged;
  Status written = staged.Stage(month.path, bytes, month.exists ? month.mode : NewFileMode(), run.Tag());
  if (written.ok() && flock(staged.fd(), LOCK_EX | LOCK_NB) != 0)
    written = Failure{"cannot lock the new " + month.path + ": " + Errno()};
  if (written.ok()) written = staged.Commit(!month.exists);
  return written;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Status SyncFolder(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failure{"cannot open the folder " + dir + " to flush it: " + Errno()};
  const int synced = fsync(fd);
  const std::string why = synced != 0 ? Errno() : "";
  close(fd);
  if (synced != 0) return Failure{"the folder " + dir + " could not be flushed to the disk: " + why};
  return {};
}

StagedFile::~StagedFile() {
  if (fd_ >= 0) close(fd_);
  if (!temp_.empty() && !committed_) unlink(temp_.c_str());
}

Status StagedFile::Stage(const std::string& target, std::span<const std::uint8_t> bytes, mode_t mode,
                         const std::string& tag) {
  if (Status opened = Open(target, mode, tag); !opened.ok()) return opened;
  if (Status written = Append(bytes); !written.ok()) return written;
  if (fsync(fd_) != 0) return Failure{"cannot flush " + temp_ + ": " + Errno()};
  return {};
}

Status StagedFile::Open(const std::string& target, mode_t mode, const std::string& tag) {
  target_ = target;
  std::string temp = TemporaryPattern(target, tag);
  // mkostemp creates the file with O_EXCL: a name that is taken, a link among them, is
  // never opened.
  fd_ = mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) return Failure{"cannot create a temporary file in " + FolderOf(target) + ": " + Errno()};
  temp_ = temp;
  if (fchmod(fd_, mode) != 0) return Failure{"cannot set the mode of " + temp_ + ": " + Errno()};
  return {};
}

Status StagedFile::Append(std::span<const std::uint8_t> bytes) {
  if (const int error = platform::posix::WriteAll(fd_, bytes); error != 0) {
    errno = error;
    return Failure{"cannot write " + temp_ + ": " + Errno()};
  }
  return {};
}

Status StagedFile::Close() {
  const bool flushed = fsync(fd_) == 0;
  const std::string why = flushed ? "" : Errno();
  close(fd_);
  fd_ = -1;
  if (!flushed) return Failure{"cannot flush " + temp_ + ": " + why};
  return {};
}

Status StagedFile::Commit(bool onlyIfAbsent) {
  int renamed = -1;
  if (onlyIfAbsent) {
    renamed = renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
    // A file system without RENAME_NOREPLACE: a hard link is just as exclusive.
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
      renamed = link(temp_.c_str(), target_.c_str());
      if (renamed == 0) unlink(temp_.c_str());
    }
    if (renamed != 0 && errno == EEXIST)
      return Failure{target_ + " appeared while it was being written; it is not replaced"};
  } else {
    renamed = rename(temp_.c_str(), target_.c_str());
  }
  if (renamed != 0) return Failure{"cannot rename " + temp_ + " to " + target_ + ": " + Errno()};
  committed_ = true;
  // The new name itself must reach the disk too.
  return SyncFolder(FolderOf(target_));
}

Status WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
  mode_t mode = 0;
  if (Status replaceable = ReplaceableMode(path, mode); !replaceable.ok()) return replaceable;
  StagedFile staged;
  if (Status stagedOk = staged.Stage(path, bytes, mode); !stagedOk.ok()) return stagedOk;
  return staged.Commit();
}

Status WriteFileInPieces(const std::string& path, const PieceWriter& writer) {
  mode_t mode = 0;
  if (Status replaceable = ReplaceableMode(path, mode); !replaceable.ok()) return replaceable;
  StagedFile staged;
  if (Status opened = staged.Open(path, mode); !opened.ok()) return opened;
  if (Status written = writer([&](std::span<const std::uint8_t> bytes) { return staged.Append(bytes); }); !written.ok())
    return written;
  if (Status closed = staged.Close(); !closed.ok()) return closed;
  return staged.Commit();
}

Status WriteFileAtomically(const std::string& path, const NamedWriter& writer) {
  mode_t mode = 0;
  if (Status replaceable = ReplaceableMode(path, mode); !replaceable.ok()) return replaceable;
  // A folder only this user can enter: nobody can put a link where the writer will
  // open its file by name.
  std::string dir = TemporaryPattern(path);
  if (mkdtemp(dir.data()) == nullptr)
    return Failure{"cannot create a temporary folder in " + FolderOf(path) + ": " + Errno()};
  const std::string temp = dir + "/" + BaseOf(path);
  auto cleanUp = [&] {
    unlink(temp.c_str());
    rmdir(dir.c_str());
  };
  Status written;
  try {
    written = writer(temp);
  } catch (...) {
    cleanUp();
    throw;
  }
  if (!written.ok()) {
    cleanUp();
    return written;
  }
  const int fd = open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  std::optional<Failure> failure;
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    failure = Failure{"cannot reopen " + temp + ": " + Errno()};
  else if (fchmod(fd, mode) != 0)
    failure = Failure{"cannot set the mode of " + temp + ": " + Errno()};
  else if (fsync(fd) != 0)
    failure = Failure{"cannot flush " + temp + ": " + Errno()};
  if (fd >= 0) close(fd);
  if (!failure && rename(temp.c_str(), path.c_str()) != 0)
    failure = Failure{"cannot rename " + temp + " to " + path + ": " + Errno()};
  cleanUp();
  if (failure) return *failure;
  return SyncFolder(FolderOf(path));
}

}  // namespace tool
