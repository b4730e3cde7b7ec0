/*
 * Opens backup archives on disk and runs them through ReadArchive, which gets its bytes from a
 * read callback and its key from a key callback. ArchiveFile builds the first over its descriptor;
 * the second comes from KeyFromPassphrase::Derive, or is NoKey. ReadArchiveMonths reads the same
 * open file twice, and the key cached in KeyFromPassphrase spares the second pass another prompt.
 * Both callbacks borrow from the object that made them, so it must outlive the read.
 */
#include "backup_files.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <CLI/CLI.hpp>

#include "command.h"
#include "files.h"
#include "month_data.h"

namespace backup {

backup::PassphraseSource PassphraseFrom(const std::string& text) {
  backup::PassphraseSource source;
  if (text.empty()) return source;
  char* end = nullptr;
  errno = 0;
  // The whole text must be a number: for "3x" strtol stops at the x, so *end is not the terminator
  // and the text is refused. The upper bound of 1048576 keeps the later casts to int lossless.
  const long fd = std::strtol(text.c_str(), &end, 10);
  if (fd < 0 || errno != 0 || *end != '\0' || fd > 1 << 20)
    throw tool::UsageError("--passphrase-fd needs a file descriptor number");
  // F_GETFD only queries the descriptor's flags, so this check consumes none of the passphrase
  // waiting there.
  if (fcntl(static_cast<int>(fd), F_GETFD) < 0) throw tool::UsageError("file descriptor " + text + " is not open");
  source.fd = static_cast<int>(fd);
  return source;
}

void AddPassphraseFd(CLI::App& app, std::string& fd) {
  app.add_option("--passphrase-fd", fd, "read the passphrase from the first line of the open file\ndescriptor N")
      ->type_name("N");
}

// sodium_memzero is used because a plain memset just before destruction may be optimised away.
KeyFromPassphrase::~KeyFromPassphrase() { sodium_memzero(key_.data(), key_.size()); }

// The returned callback holds `this`. It derives anew only when the limits or the salt differ from
// those of the cached key, since a change in one of them gives another key.
DeriveKey KeyFromPassphrase::Derive() {
  return [this](const backup::KeySettings& settings, backup::KeyMaterial& key) -> tool::Status {
    if (!derived_ || settings.opslimit != settings_.opslimit || settings.memlimit != settings_.memlimit ||
        settings.salt != settings_.salt) {
      tool::Result<backup::Passphrase> passphrase = backup::GetPassphrase(source_, false);
      if (!passphrase.ok()) return passphrase.failure();
      // Shifting by 20 turns bytes into MiB for the message: 268435456 becomes 256.
      if (!backup::DeriveFromPassphrase(passphrase.value().text(), settings, key_))
        return tool::Failure{"not enough memory to derive the key (" + std::to_string(settings.memlimit >> 20) +
                             " MiB)"};
      // Recorded only after success, so if the first derivation fails, derived_ stays false and
      // the next call asks again.
      settings_ = settings;
      derived_ = true;
    }
    key = key_;
    return {};
  };
}

tool::Status NoKey(const backup::KeySettings&, backup::KeyMaterial&) { return tool::Failure{"it is encrypted"}; }

ArchiveFile::~ArchiveFile() {
  if (fd_ >= 0) close(fd_);
}

tool::Status ArchiveFile::Open(const std::string& path) {
  // O_NONBLOCK: a FIFO of that name must not keep the tool waiting.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return tool::Failure{std::string("cannot read it: ") + std::strerror(errno)};
  struct stat info {};
  if (fstat(fd_, &info) != 0) return tool::Failure{std::string("cannot read it: ") + std::strerror(errno)};
  // The check is made on the open descriptor, not the path, so it holds for the very file that is
  // read afterwards.
  if (!S_ISREG(info.st_mode)) return tool::Failure{"cannot read it: " + tool::FileKind(info.st_mode), true};
  source_.size = static_cast<std::uint64_t>(info.st_size);
  const int fd = fd_;
  source_.read = [fd](std::uint64_t offset, std::span<std::uint8_t> into) -> tool::Result<std::size_t> {
    for (;;) {
      // pread takes its own offset and leaves the file position alone, which lets one descriptor
      // serve several passes. At the end of the file it gives 0, returned as a success.
      const ssize_t n = pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return tool::Failure{std::strerror(errno)};
      return static_cast<std::size_t>(n);
    }
  };
  return {};
}

tool::Result<backup::Manifest> ReadArchiveFile(const std::string& path, const backup::DeriveKey& deriveKey,
                                               const backup::FileData& data) {
  ArchiveFile file;
  if (tool::Status opened = file.Open(path); !opened.ok()) return opened.failure();
  return backup::ReadArchive(file.source(), deriveKey, data);
}
bool LooksLikeArchive(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  std::array<std::uint8_t, 12> prefix{};
  const ssize_t n = pread(fd, prefix.data(), prefix.size(), 0);
  close(fd);
  // Only the bytes really read are checked, so a file shorter than the prefix array is not judged
  // on the zeros that fill the rest.
  return n > 0 && CheckArchivePrefix(std::span(prefix).first(static_cast<std::size_t>(n))).ok();
}

tool::Result<MonthBytes> ReadArchiveMonths(const std::string& path, const DeriveKey& deriveKey,
                                           const std::function<bool(const std::string& name)>& wanted) {
  ArchiveFile file;
  if (tool::Status opened = file.Open(path); !opened.ok()) return opened.failure();
  // The manifest first, so the bytes of the months wanted can be told apart on the way.
  tool::Result<Manifest> manifest = ReadArchive(file.source(), deriveKey);
  if (!manifest.ok()) return manifest.failure();
  MonthBytes months;
  std::vector<std::uint8_t>* current = nullptr;
  const tool::Result<Manifest> again =
      ReadArchive(file.source(), deriveKey, [&](std::size_t index, std::span<const std::uint8_t> bytes) {
        // An empty span announces the file at `index`; the spans after it carry that file's bytes
        // until the next empty one.
        if (bytes.empty()) {
          current = nullptr;
          if (index >= manifest.value().files.size()) return tool::Status{};
          const std::optional<tool::MonthName> name = tool::ParseMonthName(manifest.value().files[index].name);
          // References into a std::map stay valid as it grows, so `current` survives later
          // insertions. The entry is made here, so a wanted month without bytes still appears,
          // empty.
          if (name && (!wanted || wanted(name->canonical))) current = &months[name->canonical];
          return tool::Status{};
        }
        if (current) current->insert(current->end(), bytes.begin(), bytes.end());
        return tool::Status{};
      });
  if (!again.ok()) return again.failure();
  // Names were looked up in the first manifest while the bytes came from the second pass, so the
  // two must agree before the months are returned.
  if (again.value().files != manifest.value().files) return tool::Failure{"it changed while it was read"};
  return months;
}

}  // namespace backup
