#include "files.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tool {
namespace {

std::string Errno() { return std::strerror(errno); }

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The temporary's name: beside the target, with a leading dot and a suffix after the
// extension, so a half-written file is never taken for a month file or a picture.
std::string TemporaryPattern(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  return (slash == std::string::npos ? "" : target.substr(0, slash + 1)) + "." + BaseOf(target) + ".XXXXXX";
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
  // One byte more than the limit shows a file that grew, or lies about its size. The
  // buffer starts at the size the file gives, not at the limit: a month is 40 KB, and
  // the limit is for what a month must never be.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{Errno()};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
    if (done == bytes.size() && bytes.size() <= limit) bytes.resize(std::min(bytes.size() * 2, limit + 1));
  }
  if (done > limit) return Failure{"more than " + std::to_string(limit) + " bytes long", true};
  bytes.resize(done);
  return bytes;
}

FileLock::~FileLock() {
  if (fd_ >= 0) close(fd_);
}

Status FileLock::Take(const std::string& path) {
  busy_ = false;
  fd_ = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return Failure{errno == ELOOP ? path + " is a symbolic link" : path + ": " + Errno()};
  struct stat st {};
  if (fstat(fd_, &st) != 0) return Failure{path + ": " + Errno()};
  if (!S_ISREG(st.st_mode)) return Failure{path + " is " + FileKind(st.st_mode)};
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    busy_ = errno == EWOULDBLOCK;
    return Failure{busy_ ? path + " is locked by another program" : "cannot lock " + path + ": " + Errno()};
  }
  return {};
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

Status StagedFile::Stage(const std::string& target, std::span<const std::uint8_t> bytes, mode_t mode) {
  target_ = target;
  std::string temp = TemporaryPattern(target);
  // mkostemp creates the file with O_EXCL: a name that is taken, a link among them, is
  // never opened.
  fd_ = mkostemp(temp.data(), O_CLOEXEC);
  if (fd_ < 0) return Failure{"cannot create a temporary file in " + FolderOf(target) + ": " + Errno()};
  temp_ = temp;
  auto fail = [&](const char* what) { return Failure{std::string(what) + " " + temp_ + ": " + Errno()}; };
  if (fchmod(fd_, mode) != 0) return fail("cannot set the mode of");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write");
    done += static_cast<std::size_t>(n);
  }
  if (fsync(fd_) != 0) return fail("cannot flush");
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
