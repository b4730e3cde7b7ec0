// logbook-tool backup, verify and restore: every month file of a folder in one archive,
// plain or encrypted, checked to the last byte before anything is restored from it.

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "backup_archive.h"
#include "backup_passphrase.h"
#include "command.h"
#include "files.h"
#include "month_data.h"

namespace {

constexpr char kBackupDetails[] =
    "Writes one archive FILE of every month file in DIR (JAN2026.DTA and the like; other\n"
    "files and folders are left out), with a manifest of each file's name, size and\n"
    "SHA-256. FILE is written beside itself under a temporary name, flushed to the disk\n"
    "and renamed, so it is either the old FILE or the whole new one. An existing FILE\n"
    "that is not a backup archive is not replaced. What bears a month file's name but is\n"
    "none (a folder, a FIFO, a device, a file of more than 64 MiB) is told and left out.\n"
    "\n"
    "--encrypt uses Argon2id key derivation at libsodium's interactive limits and\n"
    "XChaCha20-Poly1305; the passphrase is asked twice on the terminal, without echo, or\n"
    "read from the first line of the open file descriptor given with --passphrase-fd (as\n"
    "in 3<passfile).\n"
    "\n"
    "Exit status: 0 when FILE was written (or nothing changed since LAST), 1 when it\n"
    "could not be or an entry was left out, 2 for wrong arguments.\n";

constexpr char kVerifyDetails[] =
    "Checks every byte of a backup archive: the header, the manifest, each month file's\n"
    "SHA-256 and the checksum of the whole (for an encrypted archive, the authentication\n"
    "of every chunk). Prints each month file's name, size and SHA-256, then a summary.\n"
    "An encrypted archive's passphrase is asked on the terminal, or read from the file\n"
    "descriptor N.\n"
    "\n"
    "Exit status: 0 when the archive is sound, 1 when it is not (damaged, truncated, a\n"
    "wrong passphrase) or cannot be read, 2 for wrong arguments.\n";

constexpr char kRestoreDetails[] =
    "Writes the month files of a backup archive into DIR (made when missing). The whole\n"
    "archive is checked first: when anything in it is wrong, nothing is written. A month\n"
    "file DIR already holds with other contents is replaced only with --overwrite; without\n"
    "it, nothing at all is written. One that holds the same bytes is left as it is. Each\n"
    "month file is written under a temporary name, flushed and renamed; when one that\n"
    "would be replaced is held locked by another program, or is a symbolic link, nothing\n"
    "is written.\n"
    "\n"
    "Exit status: 0 when every month file is in DIR, 1 when nothing (or, for a failure of\n"
    "the disk on the way, not everything) was written, 2 for wrong arguments.\n";

// --passphrase-fd N: a descriptor the caller opened.
// --passphrase-fd N: a descriptor the caller opened. Nothing when not given.
backup::PassphraseSource PassphraseFrom(const std::string& text) {
  backup::PassphraseSource source;
  if (text.empty()) return source;
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(text.c_str(), &end, 10);
  if (fd < 0 || errno != 0 || *end != '\0' || fd > 1 << 20)
    throw tool::UsageError("--passphrase-fd needs a file descriptor number");
  if (fcntl(static_cast<int>(fd), F_GETFD) < 0) throw tool::UsageError("file descriptor " + text + " is not open");
  source.fd = static_cast<int>(fd);
  return source;
}

void AddPassphraseFd(CLI::App& app, std::string& fd) {
  app.add_option("--passphrase-fd", fd, "read the passphrase from the first line of the open file\ndescriptor N")
      ->type_name("N");
}

backup::DeriveKey KeyFromPassphrase(const backup::PassphraseSource& source) {
  return [source](const backup::KeySettings& settings, backup::KeyMaterial& key) -> tool::Status {
    tool::Result<backup::Passphrase> passphrase = backup::GetPassphrase(source, false);
    if (!passphrase.ok()) return passphrase.failure();
    if (!backup::DeriveFromPassphrase(passphrase.value().text(), settings, key))
      return tool::Failure{"not enough memory to derive the key (" + std::to_string(settings.memlimit >> 20) + " MiB)"};
    return {};
  };
}

// Reads and checks an archive file.
tool::Result<backup::Archive> ReadArchiveFile(const std::string& path, const backup::DeriveKey& deriveKey) {
  tool::FileBytes file = tool::ReadWholeFile(path);
  if (!file.ok()) return tool::Failure{"cannot read it: " + file.message()};
  return backup::ReadArchive(file.value(), deriveKey);
}

std::string Hex(const backup::Sha256& sha) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : sha) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// The month files of DIR by name. What bears a month file's name but is none is told
// in `refused` and left out.
tool::Result<std::vector<backup::ArchivedFile>> ReadMonths(const std::string& dir, std::vector<std::string>& refused) {
  const auto entries = monthlog::MonthEntriesIn(dir);
  if (!entries) return tool::Failure{dir + ": " + std::strerror(errno)};
  std::vector<backup::ArchivedFile> files;
  for (const monthlog::MonthFileEntry& entry : *entries) {
    const std::string& name = entry.name;
    const std::string path = dir + "/" + name;
    // A link that leads nowhere, or a file gone since the folder was listed.
    if (struct stat info{}; stat(path.c_str(), &info) != 0 && errno == ENOENT) continue;
    // A month longer than it should be is kept as it is, damage and all: a backup
    // holds what the folder holds. Only what is plainly no month file is left out.
    tool::FileBytes bytes = tool::ReadWholeFile(path, tool::kDefaultReadLimit);
    if (!bytes.ok() && bytes.failure().refused) {
      refused.push_back("not a month file: " + path + " is " + bytes.message() + "; left out");
      continue;
    }
    if (!bytes.ok()) return tool::Failure{path + ": " + bytes.message()};
    backup::ArchivedFile file;
    file.name = name;
    file.bytes = std::move(bytes.value());
    file.sha256 = backup::Sha256Of(file.bytes);
    files.push_back(std::move(file));
  }
  return files;
}

bool SameFiles(const std::vector<backup::ArchivedFile>& a, const std::vector<backup::ArchivedFile>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.name == y.name && x.bytes.size() == y.bytes.size() && x.sha256 == y.sha256;
  });
}

struct BackupOptions {
  std::string dir, to, passphraseFd, unlessSameAs;
  bool encrypt = false;
};

int Backup(const BackupOptions& options) {
  if (options.to.empty()) throw tool::UsageError("give the archive with --to FILE");
  if (!options.passphraseFd.empty() && !options.encrypt) throw tool::UsageError("--passphrase-fd goes with --encrypt");
  const backup::PassphraseSource source = PassphraseFrom(options.passphraseFd);
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool backup: libsodium cannot start\n");
    return 1;
  }
  const std::string& dir = options.dir;
  const std::string& to = options.to;
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "logbook-tool backup: %s\n", what.c_str());
    return 1;
  };

  std::vector<std::string> refused;
  tool::Result<std::vector<backup::ArchivedFile>> months = ReadMonths(dir, refused);
  if (!months.ok()) return fail(months.message());
  const std::vector<backup::ArchivedFile>* files = &months.value();
  for (const std::string& entry : refused) fail(entry);
  const int status = refused.empty() ? 0 : 1;

  if (!options.unlessSameAs.empty()) {
    const std::string& last = options.unlessSameAs;
    const tool::Result<backup::Archive> previous =
        ReadArchiveFile(last, [](const auto&, auto&) -> tool::Status { return tool::Failure{"it is encrypted"}; });
    if (previous.ok() && !previous.value().encrypted && SameFiles(previous.value().files, *files)) {
      std::printf("%s: unchanged since %s; nothing written\n", dir.c_str(), last.c_str());
      return status;
    }
  }

  // A slip of the arguments must not cost a file that is not an archive.
  if (struct stat info{}; stat(to.c_str(), &info) == 0) {
    tool::FileBytes existing = tool::ReadWholeFile(to);
    // What cannot be read is probed as no bytes at all.
    const std::span<const std::uint8_t> bytes =
        existing.ok() ? std::span<const std::uint8_t>(existing.value()) : std::span<const std::uint8_t>();
    const tool::Result<backup::Archive> probe =
        backup::ReadArchive(bytes, [](const auto&, auto&) -> tool::Status { return tool::Failure{""}; });
    if (!S_ISREG(info.st_mode) || (!probe.ok() && probe.failure().refused))
      return fail(to + " exists and is not a backup archive; not replaced");
  }

  std::vector<std::uint8_t> archive = backup::WritePlainArchive(*files);
  if (options.encrypt) {
    tool::Result<backup::Passphrase> passphrase = backup::GetPassphrase(source, true);
    if (!passphrase.ok()) return fail(passphrase.message());
    const backup::KeySettings settings = backup::NewKeySettings();
    backup::KeyMaterial key{};
    if (!backup::DeriveFromPassphrase(passphrase.value().text(), settings, key))
      return fail("not enough memory to derive the key");
    std::vector<std::uint8_t> sealed = backup::EncryptArchive(archive, settings, key);
    sodium_memzero(key.data(), key.size());
    sodium_memzero(archive.data(), archive.size());
    archive = std::move(sealed);
  }
  if (tool::Status written = tool::WriteFileAtomically(to, archive); !written.ok()) return fail(written.message());
  std::size_t bytes = 0;
  for (const auto& file : *files) bytes += file.bytes.size();
  std::printf("%s: %zu month files, %zu bytes%s\n", to.c_str(), files->size(), bytes,
              options.encrypt ? ", encrypted" : "");
  return status;
}

std::function<int()> DefineBackup(CLI::App& app) {
  auto options = std::make_shared<BackupOptions>();
  app.add_option("DIR", options->dir, "the folder of month files")->required();
  app.add_option("--to", options->to, "the archive to write")->type_name("FILE")->required();
  app.add_flag("--encrypt", options->encrypt, "encrypt the archive with a passphrase");
  AddPassphraseFd(app, options->passphraseFd);
  app.add_option("--unless-same-as", options->unlessSameAs,
                 "write nothing when LAST is a sound plain archive of exactly the month files DIR\n"
                 "holds now")
      ->type_name("LAST");
  app.footer(kBackupDetails);
  return [options] { return Backup(*options); };
}

struct VerifyOptions {
  std::string file, passphraseFd;
};

int Verify(const VerifyOptions& options) {
  const backup::PassphraseSource source = PassphraseFrom(options.passphraseFd);
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool verify: libsodium cannot start\n");
    return 1;
  }
  const std::string& path = options.file;
  const tool::Result<backup::Archive> read = ReadArchiveFile(path, KeyFromPassphrase(source));
  if (!read.ok()) {
    std::fprintf(stderr, "logbook-tool verify: %s: %s\n", path.c_str(), read.message().c_str());
    return 1;
  }
  const backup::Archive& archive = read.value();
  std::size_t bytes = 0;
  for (const auto& file : archive.files) {
    std::printf("%s %zu %s\n", file.name.c_str(), file.bytes.size(), Hex(file.sha256).c_str());
    bytes += file.bytes.size();
  }
  std::printf("%s: sound, %zu month files, %zu bytes%s\n", path.c_str(), archive.files.size(), bytes,
              archive.encrypted ? ", encrypted" : "");
  return 0;
}

std::function<int()> DefineVerify(CLI::App& app) {
  auto options = std::make_shared<VerifyOptions>();
  app.add_option("FILE", options->file, "the backup archive")->required();
  AddPassphraseFd(app, options->passphraseFd);
  app.footer(kVerifyDetails);
  return [options] { return Verify(*options); };
}

struct RestoreOptions {
  std::string file, into, passphraseFd;
  bool overwrite = false;
};

// One month of the archive on its way into the folder.
struct Restored {
  const backup::ArchivedFile* file = nullptr;
  std::string target;
  bool exists = false;
  mode_t mode = 0;
  platform::FileLock lock;  // on the month it replaces, held until the restore is done
  tool::StagedFile staged;
};

int Restore(const RestoreOptions& options) {
  if (options.into.empty()) throw tool::UsageError("give the folder with --into DIR");
  const backup::PassphraseSource source = PassphraseFrom(options.passphraseFd);
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool restore: libsodium cannot start\n");
    return 1;
  }
  const std::string& path = options.file;
  const std::string& dir = options.into;
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "logbook-tool restore: %s\n", what.c_str());
    return 1;
  };

  const tool::Result<backup::Archive> read = ReadArchiveFile(path, KeyFromPassphrase(source));
  if (!read.ok()) return fail(path + ": " + read.message() + "; nothing written");
  const backup::Archive& archive = read.value();

  // Every decision is taken before the first byte is written.
  std::vector<std::unique_ptr<Restored>> toWrite;
  std::vector<std::string> conflicts;
  std::size_t same = 0;
  for (const backup::ArchivedFile& file : archive.files) {
    auto work = std::make_unique<Restored>();
    work->file = &file;
    work->target = dir + "/" + file.name;
    const std::string& target = work->target;
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return fail(target + ": " + std::strerror(errno) + "; nothing written");
      work->mode = tool::NewFileMode();
      toWrite.push_back(std::move(work));
      continue;
    }
    if (!S_ISREG(info.st_mode))
      return fail("not a month file: " + target + " is " + tool::FileKind(info.st_mode) + "; nothing written");
    tool::FileBytes existing = tool::ReadWholeFile(target, monthlog::kLargestMonthBytes);
    if (!existing.ok())
      return fail((existing.failure().refused ? "not a month file: " + target + " is " : target + ": ") +
                  existing.message() + "; nothing written");
    if (existing.value() == file.bytes) {
      ++same;
      continue;
    }
    if (!options.overwrite) {
      conflicts.push_back(file.name);
      continue;
    }
    if (tool::Status locked = tool::LockMonth(work->lock, target); !locked.ok()) {
      if (work->lock.busy()) return fail(target + " is in use by another program (the log book?); nothing written");
      return fail(locked.message() + "; nothing written");
    }
    struct stat locked {};
    if (fstat(work->lock.fd(), &locked) != 0) return fail(target + ": " + std::strerror(errno) + "; nothing written");
    work->exists = true;
    work->mode = locked.st_mode & 07777;
    toWrite.push_back(std::move(work));
  }
  if (!conflicts.empty()) {
    std::string list;
    for (const std::string& name : conflicts) list += (list.empty() ? "" : ", ") + name;
    return fail(dir + " already holds other contents for " + list +
                "; nothing written (give --overwrite to replace them)");
  }

  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) return fail(dir + ": " + made.message() + "; nothing written");
  // Every month is first written whole under a temporary name and flushed; only then
  // are they renamed, one by one, so a full disk stops the restore before any month
  // is replaced. A temporary that is not renamed goes with its StagedFile.
  for (const auto& work : toWrite)
    if (tool::Status staged = work->staged.Stage(work->target, work->file->bytes, work->mode); !staged.ok())
      return fail(staged.message() + "; nothing written");
  for (std::size_t i = 0; i < toWrite.size(); ++i) {
    Restored& work = *toWrite[i];
    // A month that was not there must not replace one another program made meanwhile.
    if (tool::Status committed = work.staged.Commit(!work.exists); !committed.ok())
      return fail(committed.message() + "; " + std::to_string(i) + " of " + std::to_string(toWrite.size()) +
                  " month files were restored before this, the rest were not");
    std::printf("%s\n", work.target.c_str());
  }
  std::printf("%s: %zu month files restored, %zu already the same\n", dir.c_str(), toWrite.size(), same);
  return 0;
}

std::function<int()> DefineRestore(CLI::App& app) {
  auto options = std::make_shared<RestoreOptions>();
  app.add_option("FILE", options->file, "the backup archive")->required();
  app.add_option("--into", options->into, "the folder to write the month files into")->type_name("DIR")->required();
  app.add_flag("--overwrite", options->overwrite, "replace month files that hold other contents");
  AddPassphraseFd(app, options->passphraseFd);
  app.footer(kRestoreDetails);
  return [options] { return Restore(*options); };
}

const tool::Registration kBackup("backup", "write every month file of a folder into one archive", DefineBackup);
const tool::Registration kVerify("verify", "check every byte of a backup archive", DefineVerify);
const tool::Registration kRestore("restore", "write the month files of a backup archive into a folder", DefineRestore);

}  // namespace
