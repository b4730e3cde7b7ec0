// logbook-tool backup, verify and restore: every month file of a folder in one archive,
// plain or encrypted, checked to the last byte before anything is restored from it.

#include <dirent.h>
#include <sodium.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "backup_archive.h"
#include "backup_passphrase.h"
#include "command.h"
#include "month_data.h"

namespace {

constexpr char kBackupUsage[] =
    "usage: logbook-tool backup DIR --to FILE [--encrypt] [--passphrase-fd N]\n"
    "                           [--unless-same-as LAST]\n"
    "\n"
    "Writes one archive FILE of every month file in DIR (JAN2026.DTA and the like; other\n"
    "files and folders are left out), with a manifest of each file's name, size and\n"
    "SHA-256. FILE is written beside itself under a temporary name, flushed to the disk\n"
    "and renamed, so it is either the old FILE or the whole new one. An existing FILE\n"
    "that is not a backup archive is not replaced.\n"
    "\n"
    "  --encrypt          encrypt the archive with a passphrase (Argon2id key derivation\n"
    "                     at libsodium's interactive limits, XChaCha20-Poly1305); the\n"
    "                     passphrase is asked twice on the terminal, without echo\n"
    "  --passphrase-fd N  read the passphrase instead from the first line of the open\n"
    "                     file descriptor N (as in 3<passfile)\n"
    "  --unless-same-as LAST\n"
    "                     write nothing when LAST is a sound plain archive of exactly\n"
    "                     the month files DIR holds now\n"
    "\n"
    "Exit status: 0 when FILE was written (or nothing changed since LAST), 1 when it\n"
    "could not be, 2 for wrong arguments.\n";

constexpr char kVerifyUsage[] =
    "usage: logbook-tool verify FILE [--passphrase-fd N]\n"
    "\n"
    "Checks every byte of a backup archive: the header, the manifest, each month file's\n"
    "SHA-256 and the checksum of the whole (for an encrypted archive, the authentication\n"
    "of every chunk). Prints each month file's name, size and SHA-256, then a summary.\n"
    "An encrypted archive's passphrase is asked on the terminal, or read from the file\n"
    "descriptor N.\n"
    "\n"
    "Exit status: 0 when the archive is sound, 1 when it is not (damaged, truncated, a\n"
    "wrong passphrase) or cannot be read, 2 for wrong arguments.\n";

constexpr char kRestoreUsage[] =
    "usage: logbook-tool restore FILE --into DIR [--overwrite] [--passphrase-fd N]\n"
    "\n"
    "Writes the month files of a backup archive into DIR (made when missing). The whole\n"
    "archive is checked first: when anything in it is wrong, nothing is written. A month\n"
    "file DIR already holds with other contents is replaced only with --overwrite; without\n"
    "it, nothing at all is written. One that holds the same bytes is left as it is. Each\n"
    "month file is written under a temporary name, flushed and renamed, and one that\n"
    "another program holds locked is not touched.\n"
    "\n"
    "Exit status: 0 when every month file is in DIR, 1 when nothing (or, for a failure of\n"
    "the disk on the way, not everything) was written, 2 for wrong arguments.\n";

// --passphrase-fd N: a descriptor the caller opened.
bool ParseFd(const tool::Arguments& parsed, backup::PassphraseSource& source, std::string& error) {
  if (!parsed.Has("--passphrase-fd")) return true;
  const std::string& text = parsed.options.at("--passphrase-fd");
  char* end = nullptr;
  errno = 0;
  const long fd = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
  if (fd < 0 || errno != 0 || *end != '\0' || fd > 1 << 20) {
    error = "--passphrase-fd needs a file descriptor number";
    return false;
  }
  if (fcntl(static_cast<int>(fd), F_GETFD) < 0) {
    error = "file descriptor " + text + " is not open";
    return false;
  }
  source.fd = static_cast<int>(fd);
  return true;
}

backup::DeriveKey KeyFromPassphrase(const backup::PassphraseSource& source) {
  return [source](const backup::KeySettings& settings, backup::KeyMaterial& key) -> std::optional<std::string> {
    std::string error;
    std::optional<backup::Passphrase> passphrase = backup::GetPassphrase(source, false, error);
    if (!passphrase) return error;
    if (!backup::DeriveFromPassphrase(passphrase->text(), settings, key))
      return "not enough memory to derive the key (" + std::to_string(settings.memlimit >> 20) + " MiB)";
    return std::nullopt;
  };
}

// Reads and checks an archive file.
backup::Archive ReadArchiveFile(const std::string& path, const backup::DeriveKey& deriveKey) {
  tool::FileBytes file = tool::ReadWholeFile(path);
  if (!file.error.empty()) {
    backup::Archive archive;
    archive.failure = backup::Failure::Unreadable;
    archive.error = "cannot read it: " + file.error;
    return archive;
  }
  backup::Archive archive = backup::ReadArchive(file.bytes, deriveKey);
  if (archive.failure == backup::Failure::None) return archive;
  archive.files.clear();
  return archive;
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

// The month files of DIR by name, or an error text.
std::optional<std::vector<backup::ArchivedFile>> ReadMonths(const std::string& dir, std::string& error) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    error = dir + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (dirent* entry = readdir(d))
    if (tool::ParseMonthName(entry->d_name)) names.push_back(entry->d_name);
  closedir(d);
  std::sort(names.begin(), names.end());
  std::vector<backup::ArchivedFile> files;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    tool::FileBytes bytes = tool::ReadWholeFile(path);
    if (!bytes.error.empty()) {
      error = path + ": " + bytes.error;
      return std::nullopt;
    }
    backup::ArchivedFile file;
    file.name = name;
    file.bytes = std::move(bytes.bytes);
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

int RunBackup(const std::vector<std::string>& args) {
  tool::Arguments parsed =
      tool::ParseArguments(args, {"--help", "-h", "--encrypt"}, {"--to", "--passphrase-fd", "--unless-same-as"});
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::fputs(kBackupUsage, stdout);
    return 0;
  }
  if (parsed.error.empty() && parsed.operands.size() != 1) parsed.error = "give one DIR";
  if (parsed.error.empty() && (!parsed.Has("--to") || parsed.options["--to"].empty()))
    parsed.error = "give the archive with --to FILE";
  if (parsed.error.empty() && parsed.Has("--passphrase-fd") && !parsed.Has("--encrypt"))
    parsed.error = "--passphrase-fd goes with --encrypt";
  backup::PassphraseSource source;
  if (parsed.error.empty()) ParseFd(parsed, source, parsed.error);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "logbook-tool backup: %s\n\n%s", parsed.error.c_str(), kBackupUsage);
    return 2;
  }
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool backup: libsodium cannot start\n");
    return 1;
  }
  const std::string& dir = parsed.operands[0];
  const std::string& to = parsed.options["--to"];
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "logbook-tool backup: %s\n", what.c_str());
    return 1;
  };

  std::string error;
  std::optional<std::vector<backup::ArchivedFile>> files = ReadMonths(dir, error);
  if (!files) return fail(error);

  if (parsed.Has("--unless-same-as")) {
    const std::string& last = parsed.options["--unless-same-as"];
    const backup::Archive previous = ReadArchiveFile(last, [](const auto&, auto&) -> std::optional<std::string> {
      return "it is encrypted";
    });
    if (previous.failure == backup::Failure::None && !previous.encrypted && SameFiles(previous.files, *files)) {
      std::printf("%s: unchanged since %s; nothing written\n", dir.c_str(), last.c_str());
      return 0;
    }
  }

  // A slip of the arguments must not cost a file that is not an archive.
  if (struct stat info {}; stat(to.c_str(), &info) == 0) {
    tool::FileBytes existing = tool::ReadWholeFile(to);
    const backup::Archive probe = backup::ReadArchive(existing.bytes, [](const auto&, auto&) -> std::optional<std::string> {
      return "";
    });
    if (!S_ISREG(info.st_mode) || probe.failure == backup::Failure::NotAnArchive)
      return fail(to + " exists and is not a backup archive; not replaced");
  }

  std::vector<std::uint8_t> archive = backup::WritePlainArchive(*files);
  if (parsed.Has("--encrypt")) {
    std::optional<backup::Passphrase> passphrase = backup::GetPassphrase(source, true, error);
    if (!passphrase) return fail(error);
    const backup::KeySettings settings = backup::NewKeySettings();
    backup::KeyMaterial key{};
    if (!backup::DeriveFromPassphrase(passphrase->text(), settings, key))
      return fail("not enough memory to derive the key");
    std::vector<std::uint8_t> sealed = backup::EncryptArchive(archive, settings, key);
    sodium_memzero(key.data(), key.size());
    sodium_memzero(archive.data(), archive.size());
    archive = std::move(sealed);
  }
  if (std::optional<std::string> written = tool::WriteFileAtomically(to, archive)) return fail(*written);
  std::size_t bytes = 0;
  for (const auto& file : *files) bytes += file.bytes.size();
  std::printf("%s: %zu month files, %zu bytes%s\n", to.c_str(), files->size(), bytes,
              parsed.Has("--encrypt") ? ", encrypted" : "");
  return 0;
}

int RunVerify(const std::vector<std::string>& args) {
  tool::Arguments parsed = tool::ParseArguments(args, {"--help", "-h"}, {"--passphrase-fd"});
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::fputs(kVerifyUsage, stdout);
    return 0;
  }
  if (parsed.error.empty() && parsed.operands.size() != 1) parsed.error = "give one archive FILE";
  backup::PassphraseSource source;
  if (parsed.error.empty()) ParseFd(parsed, source, parsed.error);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "logbook-tool verify: %s\n\n%s", parsed.error.c_str(), kVerifyUsage);
    return 2;
  }
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool verify: libsodium cannot start\n");
    return 1;
  }
  const std::string& path = parsed.operands[0];
  const backup::Archive archive = ReadArchiveFile(path, KeyFromPassphrase(source));
  if (archive.failure != backup::Failure::None) {
    std::fprintf(stderr, "logbook-tool verify: %s: %s\n", path.c_str(), archive.error.c_str());
    return 1;
  }
  std::size_t bytes = 0;
  for (const auto& file : archive.files) {
    std::printf("%s %zu %s\n", file.name.c_str(), file.bytes.size(), Hex(file.sha256).c_str());
    bytes += file.bytes.size();
  }
  std::printf("%s: sound, %zu month files, %zu bytes%s\n", path.c_str(), archive.files.size(), bytes,
              archive.encrypted ? ", encrypted" : "");
  return 0;
}

// Writes `bytes` to a new hidden file in `dir` (a leading dot keeps it out of the log
// book's list of months) with the mode the month file has or a new file gets, flushed
// to the disk. Gives its path, or nothing with `error` told.
std::optional<std::string> StageFile(const std::string& dir, const std::string& name, std::span<const std::uint8_t> bytes,
                                     std::string& error) {
  const std::string target = dir + "/" + name;
  std::string temp = dir + "/." + name + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = "cannot create a temporary file in " + dir + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat existing {};
  mode_t mode = 0;
  if (stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  if (!ok) error = "cannot write " + temp + ": " + std::strerror(errno);
  if (close(fd) != 0 && ok) {
    error = "cannot close " + temp + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    return std::nullopt;
  }
  return temp;
}

// A month file held open for writing by the log book (or another restore) is locked.
struct MonthLock {
  int fd = -1;
  ~MonthLock() {
    if (fd >= 0) close(fd);
  }
};

int RunRestore(const std::vector<std::string>& args) {
  tool::Arguments parsed = tool::ParseArguments(args, {"--help", "-h", "--overwrite"}, {"--into", "--passphrase-fd"});
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::fputs(kRestoreUsage, stdout);
    return 0;
  }
  if (parsed.error.empty() && parsed.operands.size() != 1) parsed.error = "give one archive FILE";
  if (parsed.error.empty() && (!parsed.Has("--into") || parsed.options["--into"].empty()))
    parsed.error = "give the folder with --into DIR";
  backup::PassphraseSource source;
  if (parsed.error.empty()) ParseFd(parsed, source, parsed.error);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "logbook-tool restore: %s\n\n%s", parsed.error.c_str(), kRestoreUsage);
    return 2;
  }
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool restore: libsodium cannot start\n");
    return 1;
  }
  const std::string& path = parsed.operands[0];
  const std::string& dir = parsed.options["--into"];
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "logbook-tool restore: %s\n", what.c_str());
    return 1;
  };

  const backup::Archive archive = ReadArchiveFile(path, KeyFromPassphrase(source));
  if (archive.failure != backup::Failure::None) return fail(path + ": " + archive.error + "; nothing written");

  // Every decision is taken before the first byte is written.
  std::vector<const backup::ArchivedFile*> toWrite;
  std::vector<MonthLock> locks(archive.files.size());
  std::vector<std::string> conflicts;
  std::size_t same = 0;
  for (std::size_t i = 0; i < archive.files.size(); ++i) {
    const backup::ArchivedFile& file = archive.files[i];
    const std::string target = dir + "/" + file.name;
    struct stat info {};
    if (stat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return fail(target + ": " + std::strerror(errno) + "; nothing written");
      toWrite.push_back(&file);
      continue;
    }
    if (!S_ISREG(info.st_mode)) return fail(target + " is not a file; nothing written");
    tool::FileBytes existing = tool::ReadWholeFile(target);
    if (!existing.error.empty()) return fail(target + ": " + existing.error + "; nothing written");
    if (existing.bytes == file.bytes) {
      ++same;
      continue;
    }
    if (!parsed.Has("--overwrite")) {
      conflicts.push_back(file.name);
      continue;
    }
    locks[i].fd = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (locks[i].fd < 0) return fail(target + ": " + std::strerror(errno) + "; nothing written");
    if (flock(locks[i].fd, LOCK_EX | LOCK_NB) != 0)
      return fail(target + " is in use by another program (the log book?); nothing written");
    toWrite.push_back(&file);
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
  // is replaced. One flush of the folder at the end takes the new names to the disk.
  std::vector<std::string> staged;
  auto unstage = [&] {
    for (const std::string& temp : staged) unlink(temp.c_str());
  };
  for (const backup::ArchivedFile* file : toWrite) {
    std::string error;
    std::optional<std::string> temp = StageFile(dir, file->name, file->bytes, error);
    if (!temp) {
      unstage();
      return fail(error + "; nothing written");
    }
    staged.push_back(*temp);
  }
  for (std::size_t i = 0; i < staged.size(); ++i) {
    const std::string target = dir + "/" + toWrite[i]->name;
    if (rename(staged[i].c_str(), target.c_str()) != 0) {
      const std::string error = std::strerror(errno);
      staged.erase(staged.begin(), staged.begin() + static_cast<std::ptrdiff_t>(i));
      unstage();
      return fail("cannot rename " + staged.front() + " to " + target + ": " + error + "; " + std::to_string(i) +
                  " of " + std::to_string(toWrite.size()) + " month files were restored before this, the rest were not");
    }
    std::printf("%s\n", target.c_str());
  }
  if (int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  std::printf("%s: %zu month files restored, %zu already the same\n", dir.c_str(), toWrite.size(), same);
  return 0;
}

const tool::Registration kBackup({"backup", "write every month file of a folder into one archive", RunBackup});
const tool::Registration kVerify({"verify", "check every byte of a backup archive", RunVerify});
const tool::Registration kRestore({"restore", "write the month files of a backup archive into a folder", RunRestore});

}  // namespace
