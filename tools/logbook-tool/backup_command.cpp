// logbook-tool backup, verify and restore: every month file of a folder in one archive,
// plain or encrypted, checked to the last byte before anything is restored from it.

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
    "that is not a backup archive is not replaced. Names are taken without regard to\n"
    "case, as the log book takes them: of JAN2026.DTA and jan2026.dta only the one the log\n"
    "book opens (the upper-case name first) goes in. What is left out is told: another\n"
    "name of a month, what bears a month file's name but is none (a folder, a FIFO, a\n"
    "device, a link that leads nowhere, a file of more than 64 MiB).\n"
    "\n"
    "--encrypt uses Argon2id key derivation at libsodium's interactive limits and\n"
    "XChaCha20-Poly1305; the passphrase is asked twice on the terminal, without echo, or\n"
    "read from the first line of the open file descriptor given with --passphrase-fd (as\n"
    "in 3<passfile). --keyring encrypts with the passphrase `logbook-tool keyring set`\n"
    "keeps in the desktop keyring, and writes a plain archive (saying so) when there is\n"
    "none or no keyring; the launcher's daily backup uses it.\n"
    "\n"
    "Exit status: 0 when FILE was written (also when entries were left out) or nothing\n"
    "changed since LAST, 1 when it could not be, 2 for wrong arguments.\n";

constexpr char kVerifyDetails[] =
    "Checks every byte of a backup archive: the header, the manifest, each month file's\n"
    "SHA-256 and the checksum of the whole (for an encrypted archive, the authentication\n"
    "of every chunk). Prints each month file's name, size and SHA-256, then a summary.\n"
    "An encrypted archive's passphrase is asked on the terminal, or read from the file\n"
    "descriptor N.\n"
    "\n"
    "Exit status: 0 when the archive is sound, 1 when it is not (damaged, truncated, a\n"
    "wrong passphrase) or cannot be read, 2 for wrong arguments.\n";

constexpr char kKeyringDetails[] =
    "The passphrase of the launcher's daily backups (logbook-tool backup --keyring), kept\n"
    "in the desktop keyring (the Secret Service: GNOME Keyring, KWallet) through\n"
    "secret-tool, never in a file. set asks it twice on the terminal, without echo, or\n"
    "reads the first line of the file descriptor N; status tells whether one is kept;\n"
    "forget removes it, and the daily backups are plain again. Archives already made\n"
    "keep the passphrase they were made with: a forgotten one cannot be recovered.\n"
    "\n"
    "Exit status: 0 when done, 1 when the keyring cannot be reached, 2 for wrong\n"
    "arguments.\n";

constexpr char kRestoreDetails[] =
    "Writes the month files of a backup archive into DIR (made when missing). The whole\n"
    "archive is checked first: when anything in it is wrong, nothing is written. Names\n"
    "are compared without regard to case: jan2026.dta in DIR is the archive's\n"
    "JAN2026.DTA. A month file DIR already holds with other contents is replaced (under\n"
    "its own name) only with --overwrite; without it, nothing at all is written. One that\n"
    "holds the same bytes is left as it is. Each month file is written under a temporary\n"
    "name, flushed and renamed; when one that would be replaced is held locked by another\n"
    "program, is a symbolic link (also one that leads nowhere), or DIR holds a month under\n"
    "two names, nothing is written. Temporaries a killed restore or import left in DIR\n"
    "are removed.\n"
    "\n"
    "Exit status: 0 when every month file is in DIR, 1 when nothing (or, for a failure of\n"
    "the disk on the way, not everything) was written, 2 for wrong arguments.\n";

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

// The key of an encrypted archive, asked for once and kept for a second read of the
// same archive; wiped when it goes.
class KeyFromPassphrase {
 public:
  explicit KeyFromPassphrase(const backup::PassphraseSource& source) : source_(source) {}
  ~KeyFromPassphrase() { sodium_memzero(key_.data(), key_.size()); }
  KeyFromPassphrase(const KeyFromPassphrase&) = delete;
  KeyFromPassphrase& operator=(const KeyFromPassphrase&) = delete;

  backup::DeriveKey Derive() {
    return [this](const backup::KeySettings& settings, backup::KeyMaterial& key) -> tool::Status {
      if (!derived_ || settings.opslimit != settings_.opslimit || settings.memlimit != settings_.memlimit ||
          settings.salt != settings_.salt) {
        tool::Result<backup::Passphrase> passphrase = backup::GetPassphrase(source_, false);
        if (!passphrase.ok()) return passphrase.failure();
        if (!backup::DeriveFromPassphrase(passphrase.value().text(), settings, key_))
          return tool::Failure{"not enough memory to derive the key (" + std::to_string(settings.memlimit >> 20) +
                               " MiB)"};
        settings_ = settings;
        derived_ = true;
      }
      key = key_;
      return {};
    };
  }

 private:
  backup::PassphraseSource source_;
  backup::KeySettings settings_;
  backup::KeyMaterial key_{};
  bool derived_ = false;
};

tool::Status NoKey(const backup::KeySettings&, backup::KeyMaterial&) { return tool::Failure{"it is encrypted"}; }

// An archive file open for reading, read with pread in pieces.
class ArchiveFile {
 public:
  ~ArchiveFile() {
    if (fd_ >= 0) close(fd_);
  }
  tool::Status Open(const std::string& path) {
    // O_NONBLOCK: a FIFO of that name must not keep the tool waiting.
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) return tool::Failure{std::string("cannot read it: ") + std::strerror(errno)};
    struct stat info {};
    if (fstat(fd_, &info) != 0) return tool::Failure{std::string("cannot read it: ") + std::strerror(errno)};
    if (!S_ISREG(info.st_mode)) return tool::Failure{"cannot read it: " + tool::FileKind(info.st_mode), true};
    source_.size = static_cast<std::uint64_t>(info.st_size);
    const int fd = fd_;
    source_.read = [fd](std::uint64_t offset, std::span<std::uint8_t> into) -> tool::Result<std::size_t> {
      for (;;) {
        const ssize_t n = pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return tool::Failure{std::strerror(errno)};
        return static_cast<std::size_t>(n);
      }
    };
    return {};
  }
  const backup::Source& source() const { return source_; }

 private:
  int fd_ = -1;
  backup::Source source_;
};

// Reads and checks an archive file, handing its files' bytes to `data`.
tool::Result<backup::Manifest> ReadArchiveFile(const std::string& path, const backup::DeriveKey& deriveKey,
                                               const backup::FileData& data = {}) {
  ArchiveFile file;
  if (tool::Status opened = file.Open(path); !opened.ok()) return opened.failure();
  return backup::ReadArchive(file.source(), deriveKey, data);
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

// The month names of a folder, each with the upper-case form the log book compares.
// The log book looks for a month's exact upper-case name first, then for any name of
// another case, in the folder's order, that is a regular file.
struct FolderEntry {
  std::string name;
  std::string upper;
};
tool::Result<std::vector<FolderEntry>> MonthNamesIn(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return tool::Failure{dir + ": " + std::strerror(errno)};
  std::vector<FolderEntry> names;
  while (dirent* entry = readdir(d))
    if (const auto month = tool::ParseMonthName(entry->d_name)) names.push_back({entry->d_name, month->canonical});
  closedir(d);
  return names;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The month files of DIR, in name order, each the one of its month the log book would
// open. What bears a month file's name but is none, and a second name of a month in
// another case, is told in `warnings` and left out.
tool::Result<std::vector<backup::Entry>> ReadMonths(const std::string& dir, std::vector<std::string>& warnings) {
  tool::Result<std::vector<FolderEntry>> listed = MonthNamesIn(dir);
  if (!listed.ok()) return listed.failure();
  std::map<std::string, std::vector<std::string>> byMonth;  // in the folder's order
  for (const FolderEntry& entry : listed.value()) byMonth[entry.upper].push_back(entry.name);
  std::vector<backup::Entry> files;
  for (auto& [upper, names] : byMonth) {
    auto opened = std::find(names.begin(), names.end(), upper);
    if (opened == names.end() || !IsRegularFile(dir + "/" + upper))
      opened =
          std::find_if(names.begin(), names.end(), [&](const std::string& n) { return IsRegularFile(dir + "/" + n); });
    if (opened == names.end()) opened = names.begin();
    for (const std::string& other : names)
      if (other != *opened)
        warnings.push_back(dir + "/" + other + " names the same month as " + *opened +
                           ", which the log book opens; left out");
    const std::string path = dir + "/" + *opened;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) continue;  // gone since the folder was listed
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0 && errno == ENOENT) {
      warnings.push_back("not a month file: " + path + " is a symbolic link that leads nowhere; left out");
      continue;
    }
    // A month longer than it should be is kept as it is, damage and all: a backup
    // holds what the folder holds. Only what is plainly no month file is left out.
    tool::FileBytes bytes = tool::ReadMonthBytes(path, backup::kLargestFileBytes);
    if (!bytes.ok() && bytes.failure().refused) {
      warnings.push_back("not a month file: " + path + " is " + bytes.message() + "; left out");
      continue;
    }
    if (!bytes.ok()) return tool::Failure{path + ": " + bytes.message()};
    files.push_back({*opened, bytes.value().size(), backup::Sha256Of(bytes.value())});
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

// An existing file at `to` that is no archive (a slip of the arguments) is not replaced.
bool MayReplace(const std::string& to) {
  struct stat info {};
  if (stat(to.c_str(), &info) != 0) return true;
  if (!S_ISREG(info.st_mode)) return false;
  std::array<std::uint8_t, 12> prefix{};
  std::size_t have = 0;
  if (const int fd = open(to.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd >= 0) {
    const ssize_t n = pread(fd, prefix.data(), prefix.size(), 0);
    have = n > 0 ? static_cast<std::size_t>(n) : 0;
    close(fd);
  }
  // What cannot be read is probed as no bytes at all.
  const tool::Status known = backup::CheckArchivePrefix(std::span(prefix).first(have));
  return known.ok() || !known.failure().refused;
}

struct BackupOptions {
  std::string dir, to, passphraseFd, unlessSameAs;
  bool encrypt = false, skipEmpty = false, keyring = false;
};

int Backup(const BackupOptions& options) {
  if (options.to.empty()) throw tool::UsageError("give the archive with --to FILE");
  if (!options.passphraseFd.empty() && !options.encrypt) throw tool::UsageError("--passphrase-fd goes with --encrypt");
  if (options.keyring && options.encrypt) throw tool::UsageError("--keyring takes the place of --encrypt");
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

  // Each month is read once here for its SHA-256 and once more on its way into the
  // archive, so only one month is in memory at a time.
  std::vector<std::string> warnings;
  tool::Result<std::vector<backup::Entry>> months = ReadMonths(dir, warnings);
  if (!months.ok()) return fail(months.message());
  const std::vector<backup::Entry>& files = months.value();
  // Left out is told, and the archive is made of the rest all the same.
  for (const std::string& warning : warnings) fail(warning);

  if (options.skipEmpty && files.empty()) {
    std::printf("%s: no month files; nothing written\n", dir.c_str());
    return 0;
  }

  // The passphrase first: it also opens an encrypted last archive to compare with.
  std::optional<backup::Passphrase> passphrase;
  if (options.encrypt) {
    tool::Result<backup::Passphrase> asked = backup::GetPassphrase(source, true);
    if (!asked.ok()) return fail(asked.message());
    passphrase = std::move(asked.value());
  } else if (options.keyring) {
    tool::Result<std::optional<backup::Passphrase>> kept = backup::KeyringPassphrase();
    if (kept.ok() && kept.value())
      passphrase = std::move(*kept.value());
    else
      std::printf("%s: the archive is plain: %s\n", dir.c_str(),
                  kept.ok() ? "no passphrase is kept in the desktop keyring (logbook-tool keyring set)"
                            : kept.message().c_str());
  }
  if (!options.unlessSameAs.empty()) {
    const std::string& last = options.unlessSameAs;
    const tool::Result<backup::Manifest> previous =
        ReadArchiveFile(last, [&](const backup::KeySettings& settings, backup::KeyMaterial& key) -> tool::Status {
          if (!passphrase || !backup::DeriveFromPassphrase(passphrase->text(), settings, key))
            return NoKey(settings, key);
          return {};
        });
    if (previous.ok() && previous.value().encrypted == passphrase.has_value() && previous.value().files == files) {
      std::printf("%s: unchanged since %s; nothing written\n", dir.c_str(), last.c_str());
      return 0;
    }
  }
  if (!MayReplace(to)) return fail(to + " exists and is not a backup archive; not replaced");

  std::optional<backup::KeySettings> settings;
  backup::KeyMaterial key{};
  struct Wipe {
    backup::KeyMaterial& key;
    ~Wipe() { sodium_memzero(key.data(), key.size()); }
  } wipe{key};
  if (passphrase) {
    settings = backup::NewKeySettings();
    if (!backup::DeriveFromPassphrase(passphrase->text(), *settings, key))
      return fail("not enough memory to derive the key");
  }
  const tool::Status written = tool::WriteFileInPieces(to, [&](const tool::PieceSink& sink) -> tool::Status {
    backup::ArchiveWriter writer =
        settings ? backup::ArchiveWriter(sink, files, *settings, key) : backup::ArchiveWriter(sink, files);
    if (tool::Status begun = writer.Begin(); !begun.ok()) return begun;
    for (const backup::Entry& file : files) {
      const std::string path = dir + "/" + file.name;
      tool::FileBytes bytes = tool::ReadMonthBytes(path, backup::kLargestFileBytes);
      if (!bytes.ok()) return tool::Failure{path + ": " + bytes.message()};
      if (bytes.value().size() != file.size || backup::Sha256Of(bytes.value()) != file.sha256)
        return tool::Failure{path + " changed while it was being backed up; run the backup again"};
      if (tool::Status added = writer.Data(bytes.value()); !added.ok()) return added;
    }
    return writer.End();
  });
  if (!written.ok()) return fail(written.message());
  std::uint64_t bytes = 0;
  for (const auto& file : files) bytes += file.size;
  std::printf("%s: %zu month files, %llu bytes%s\n", to.c_str(), files.size(), static_cast<unsigned long long>(bytes),
              settings ? ", encrypted" : "");
  return 0;
}

std::function<int()> DefineBackup(CLI::App& app) {
  auto options = std::make_shared<BackupOptions>();
  app.add_option("DIR", options->dir, "the folder of month files")->required();
  app.add_option("--to", options->to, "the archive to write")->type_name("FILE")->required();
  app.add_flag("--encrypt", options->encrypt, "encrypt the archive with a passphrase");
  AddPassphraseFd(app, options->passphraseFd);
  app.add_flag("--skip-empty", options->skipEmpty, "write nothing when DIR holds no month file");
  app.add_flag(
      "--keyring", options->keyring,
      "encrypt with the passphrase kept in the desktop keyring (logbook-tool\nkeyring set); plain, and said so, "
      "when there is none");
  app.add_option("--unless-same-as", options->unlessSameAs,
                 "write nothing when LAST is a sound archive of exactly the month files DIR holds\n"
                 "now (an encrypted one is opened with this backup's passphrase)")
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
  KeyFromPassphrase key(source);
  const tool::Result<backup::Manifest> read = ReadArchiveFile(path, key.Derive());
  if (!read.ok()) {
    std::fprintf(stderr, "logbook-tool verify: %s: %s\n", path.c_str(), read.message().c_str());
    return 1;
  }
  const backup::Manifest& archive = read.value();
  std::uint64_t bytes = 0;
  for (const auto& file : archive.files) {
    std::printf("%s %llu %s\n", file.name.c_str(), static_cast<unsigned long long>(file.size),
                Hex(file.sha256).c_str());
    bytes += file.size;
  }
  std::printf("%s: sound, %zu month files, %llu bytes%s\n", path.c_str(), archive.files.size(),
              static_cast<unsigned long long>(bytes), archive.encrypted ? ", encrypted" : "");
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
  std::size_t index = 0;  // in the manifest
  std::string target;
  bool exists = false;
  mode_t mode = 0;
  platform::FileLock lock;  // on the month it replaces, held until the restore is done
  tool::StagedFile staged;
};

// Each replaced month stays locked until all are renamed: let as many descriptors be
// open as the system allows this user.
void AllowAllDescriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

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

  // Read twice from one descriptor: checked whole first, then written out piece by
  // piece, checked again on the way.
  ArchiveFile archiveFile;
  if (tool::Status opened = archiveFile.Open(path); !opened.ok())
    return fail(path + ": " + opened.message() + "; nothing written");
  KeyFromPassphrase key(source);
  const tool::Result<backup::Manifest> read = backup::ReadArchive(archiveFile.source(), key.Derive());
  if (!read.ok()) return fail(path + ": " + read.message() + "; nothing written");
  const backup::Manifest& archive = read.value();

  // The months the folder holds by their upper-case names: the log book finds a month
  // whatever the case of its name, and so does restore.
  std::map<std::string, std::vector<std::string>> present;
  if (struct stat info{}; stat(dir.c_str(), &info) == 0) {
    tool::Result<std::vector<FolderEntry>> listed = MonthNamesIn(dir);
    if (!listed.ok()) return fail(listed.message() + "; nothing written");
    for (const FolderEntry& entry : listed.value()) present[entry.upper].push_back(entry.name);
  }

  // Every decision is taken before the first byte is written.
  AllowAllDescriptors();
  tool::TemporaryRun run;  // outlives the temporaries, which go first
  std::vector<std::unique_ptr<Restored>> toWrite;
  std::vector<std::string> conflicts;
  std::size_t same = 0;
  for (std::size_t i = 0; i < archive.files.size(); ++i) {
    const backup::Entry& file = archive.files[i];
    auto work = std::make_unique<Restored>();
    work->index = i;
    const std::vector<std::string>& names = present[tool::ParseMonthName(file.name)->canonical];
    if (names.size() > 1)
      return fail(dir + " holds " + names[0] + " and " + names[1] + ", one month under two names; nothing written");
    work->target = dir + "/" + (names.empty() ? file.name : names[0]);
    const std::string& target = work->target;
    struct stat info {};
    if (lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return fail(target + ": " + std::strerror(errno) + "; nothing written");
      work->mode = tool::NewFileMode();
      toWrite.push_back(std::move(work));
      continue;
    }
    if (S_ISLNK(info.st_mode) && stat(target.c_str(), &info) != 0)
      return fail(target +
                  " is a symbolic link that leads nowhere (a drive not mounted?); it is not replaced and "
                  "nothing is written");
    if (!S_ISREG(info.st_mode))
      return fail("not a month file: " + target + " is " + tool::FileKind(info.st_mode) + "; nothing written");
    tool::FileBytes existing = tool::ReadWholeFile(target, backup::kLargestFileBytes);
    if (!existing.ok())
      return fail((existing.failure().refused ? "not a month file: " + target + " is " : target + ": ") +
                  existing.message() + "; nothing written");
    if (existing.value().size() == file.size && backup::Sha256Of(existing.value()) == file.sha256) {
      ++same;
      continue;
    }
    if (!options.overwrite) {
      conflicts.push_back(names[0] == file.name ? file.name : names[0] + " (" + file.name + " in the archive)");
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
  // Leftovers of a restore that was killed go; this run's temporaries are known as its own.
  if (tool::Status begun = run.Begin(dir); !begun.ok()) return fail(begun.message() + "; nothing written");

  // Every month is first written whole under a temporary name and flushed; only then
  // are they renamed, one by one, so a full disk stops the restore before any month
  // is replaced. A temporary that is not renamed goes with its StagedFile. Only the
  // month being written is open.
  std::vector<Restored*> byIndex(archive.files.size(), nullptr);
  for (const auto& work : toWrite) byIndex[work->index] = work.get();
  Restored* current = nullptr;
  bool diskFailed = false;  // rather than the archive
  auto stage = [&](std::size_t index, std::span<const std::uint8_t> bytes) -> tool::Status {
    if (bytes.empty()) {
      if (current)
        if (tool::Status closed = current->staged.Close(); !closed.ok()) return closed;
      current = index < byIndex.size() ? byIndex[index] : nullptr;
      if (current) return current->staged.Open(current->target, current->mode, run.Tag());
      return {};
    }
    return current ? current->staged.Append(bytes) : tool::Status{};
  };
  const tool::Result<backup::Manifest> again = backup::ReadArchive(
      archiveFile.source(), key.Derive(), [&](std::size_t index, std::span<const std::uint8_t> bytes) {
        tool::Status staged = stage(index, bytes);
        diskFailed = !staged.ok();
        return staged;
      });
  if (!again.ok()) return fail((diskFailed ? "" : path + ": ") + again.message() + "; nothing written");
  if (current)
    if (tool::Status closed = current->staged.Close(); !closed.ok())
      return fail(closed.message() + "; nothing written");
  if (again.value().files != archive.files) return fail(path + " changed while it was read; nothing written");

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

struct KeyringOptions {
  std::string action, passphraseFd;
};

int Keyring(const KeyringOptions& options) {
  const backup::PassphraseSource source = PassphraseFrom(options.passphraseFd);
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "logbook-tool keyring: %s\n", what.c_str());
    return 1;
  };
  if (!options.passphraseFd.empty() && options.action != "set") throw tool::UsageError("--passphrase-fd goes with set");
  if (options.action == "forget") {
    if (tool::Status forgotten = backup::ForgetInKeyring(); !forgotten.ok()) return fail(forgotten.message());
    std::printf("the daily backup's passphrase is no longer kept; the daily backups are plain from now on\n");
    return 0;
  }
  if (options.action == "status") {
    tool::Result<std::optional<backup::Passphrase>> kept = backup::KeyringPassphrase();
    if (!kept.ok()) return fail(kept.message());
    std::printf("%s\n", kept.value() ? "a passphrase is kept: the daily backups are encrypted"
                                     : "no passphrase is kept: the daily backups are plain");
    return 0;
  }
  tool::Result<backup::Passphrase> passphrase = backup::GetPassphrase(source, true);
  if (!passphrase.ok()) return fail(passphrase.message());
  if (tool::Status kept = backup::KeepInKeyring(passphrase.value()); !kept.ok()) return fail(kept.message());
  std::printf("the passphrase is kept in the desktop keyring; the daily backups are encrypted with it from now on\n");
  return 0;
}

std::function<int()> DefineKeyring(CLI::App& app) {
  auto options = std::make_shared<KeyringOptions>();
  app.add_option("ACTION", options->action, "set, status or forget")
      ->required()
      ->check(CLI::IsMember({"set", "status", "forget"}));
  AddPassphraseFd(app, options->passphraseFd);
  app.footer(kKeyringDetails);
  return [options] { return Keyring(*options); };
}

const tool::Registration kBackup("backup", "write every month file of a folder into one archive", DefineBackup);
const tool::Registration kVerify("verify", "check every byte of a backup archive", DefineVerify);
const tool::Registration kRestore("restore", "write the month files of a backup archive into a folder", DefineRestore);
const tool::Registration kKeyring("keyring", "keep the daily backup's passphrase in the desktop keyring",
                                  DefineKeyring);

}  // namespace
