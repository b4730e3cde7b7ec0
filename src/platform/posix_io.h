#pragma once
// The system calls both programs make, each retried when a signal interrupts it, and the
// folder as both programs list it. A handler for SIGTERM or SIGCHLD can land in any of
// them; a call cut short that way is no failure.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::posix {

// open(2); -1 with errno set on failure.
int Open(const std::string& path, int flags, mode_t mode = 0666);
// read(2) of at most size bytes; 0 at the end of the file.
ssize_t Read(int fd, void* data, std::size_t size);
// Reads until `data` is full or the file ends; the bytes read, or -1 with errno set.
ssize_t ReadAll(int fd, std::span<std::uint8_t> data);
// Writes every byte; 0, or the errno of the failure (ENOSPC for a write that took
// nothing, which is what a full disk can answer).
int WriteAll(int fd, std::span<const std::uint8_t> bytes);

enum class EntryKind {
  RegularFile,  // or a link that leads to one
  Directory,    // or a link that leads to one
  Other,        // a FIFO, a device, a socket
  Dangling,     // a link that leads nowhere, or an entry gone since it was listed
};
struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};
// The entries of a folder in directory order, "." and ".." left out; none, with errno
// set, when the folder cannot be read.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& dir);

}  // namespace platform::posix
