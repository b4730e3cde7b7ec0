/*
 * Wraps the open, read, write and folder calls so that callers get a result or a lasting error.
 * ReadAll goes through Read and shares its retry, while WriteAll retries in its own loop. Nothing
 * is kept between calls, and an opened descriptor is the caller's to close.
 */
#include "platform/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace platform::posix {

int Open(const std::string& path, int flags, mode_t mode) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t Read(int fd, void* data, std::size_t size) {
  ssize_t n = -1;
  do {
    n = ::read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t ReadAll(int fd, std::span<std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = Read(fd, data.data() + done, data.size() - done);
    if (n < 0) return -1;
    // The end of the file is no error: 10 bytes wanted with 6 left gives 6.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    // `done` has not moved, so the same tail is offered again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& dir) {
  // Left empty, the join below would give "/name" and look in the root folder.
  const std::string folder = dir.empty() ? "." : dir;
  std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
  if (!entries) return std::nullopt;
  std::vector<FolderEntry> listed;
  while (const dirent* entry = readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    EntryKind kind = EntryKind::Dangling;
    // stat follows links, so a link gets its target's kind; if stat fails, Dangling stands.
    if (stat((folder + "/" + name).c_str(), &info) == 0)
      kind = S_ISREG(info.st_mode)   ? EntryKind::RegularFile
             : S_ISDIR(info.st_mode) ? EntryKind::Directory
                                     : EntryKind::Other;
    listed.push_back({name, kind});
  }
  return listed;
}

}  // namespace platform::posix
