#pragma once
// Backup archives as files on the disk, for the commands that read them: backup,
// verify, restore, and diff and merge, which take months from them.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backup_archive.h"
#include "backup_passphrase.h"
#include "result.h"

namespace CLI {
class App;
}

namespace backup {

// --passphrase-fd N: a descriptor the caller opened. Nothing when not given; a number
// that is no open descriptor is a usage error.
PassphraseSource PassphraseFrom(const std::string& text);
void AddPassphraseFd(CLI::App& app, std::string& fd);

// The key of an encrypted archive, asked for once and kept for a second read of the
// same archive; wiped when it goes.
class KeyFromPassphrase {
 public:
  explicit KeyFromPassphrase(const PassphraseSource& source) : source_(source) {}
  ~KeyFromPassphrase();
  KeyFromPassphrase(const KeyFromPassphrase&) = delete;
  KeyFromPassphrase& operator=(const KeyFromPassphrase&) = delete;

  DeriveKey Derive();

 private:
  PassphraseSource source_;
  KeySettings settings_;
  KeyMaterial key_{};
  bool derived_ = false;
};

tool::Status NoKey(const KeySettings&, KeyMaterial&);

// An archive file open for reading, read with pread in pieces.
class ArchiveFile {
 public:
  ArchiveFile() = default;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile();
  tool::Status Open(const std::string& path);
  const Source& source() const { return source_; }

 private:
  int fd_ = -1;
  Source source_;
};

// Reads and checks an archive file, handing its files' bytes to `data`.
tool::Result<Manifest> ReadArchiveFile(const std::string& path, const DeriveKey& deriveKey, const FileData& data = {});

// True when the file begins as an archive does.
bool LooksLikeArchive(const std::string& path);

// The month files of a sound archive, by their upper-case names; only those `wanted`
// takes when it is given. Nothing is handed out before the whole archive is checked.
using MonthBytes = std::map<std::string, std::vector<std::uint8_t>>;
tool::Result<MonthBytes> ReadArchiveMonths(const std::string& path, const DeriveKey& deriveKey,
                                           const std::function<bool(const std::string& name)>& wanted = {});

}  // namespace backup
