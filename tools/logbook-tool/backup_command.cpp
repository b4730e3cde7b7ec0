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
#include "backup_files.h"
#include "backup_passphrase.h"
#include "command.h"
#include "files.h"
#include "gfx/charset.h"
#include "month_data.h"
#include "month_merge.h"
#include "platform/dos_names.h"

namespace {

using backup::AddPassphraseFd;
using backup::ArchiveFile;
using backup::KeyFromPassphrase;
using backup::NoKey;
using backup::PassphraseFrom;
using backup::ReadArchiveFile;

// Carries out the backup, verify, restore and keyring commands. Each Define function binds
// command-line options to a shared options struct and returns the function that runs the command;
// the constants at the end register them. Backup hashes the months for the manifest, then reads
// each again as it streams them into the archive. Restore works in strict steps: check the whole
// archive, decide on and lock the months, stage temporaries during a second read, then rename. A
// single day goes through RestoreDay, which merges into a month instead of replacing it.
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

// Restore and RestoreDay keep the promise made here that nothing is written on a refusal: both do
// their checks before the first temporary is made, so a new check belongs with those and not after
// them.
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
    "--month MMMYYYY takes only that month from the archive. With --day N as well, only\n"
    "that day's record: it is merged into the month in DIR slot by slot (made when\n"
    "missing), an empty slot taking the archive's text; a slot that holds another text is\n"
    "replaced only with --overwrite (without it, the slots are listed and nothing is\n"
    "written). logbook-tool diff ARCHIVE DIR shows beforehand what a restore would change.\n"
    "\n"
    "Exit status: 0 when every month file is in DIR, 1 when nothing (or, for a failure of\n"
    "the disk on the way, not everything) was written, 2 for wrong arguments.\n";

// Two digits a byte, high half first, so 0x3f gives "3f" and the 32 bytes of a hash always give 64
// characters.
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
  // As the folder spells it, for instance "jan2026.dta"; paths are built from this one.
  std::string name;
  // The same month as "JAN2026.DTA". It is the key under which callers group the names that mean
  // one month.
  std::string upper;
};
// Goes by the name alone: a folder or a link called JAN2026.DTA is listed too, and the callers
// find out what it is. The order is the one readdir gives, unsorted, because ReadMonths needs it
// to pick the name the log book would open.
tool::Result<std::vector<FolderEntry>> MonthNamesIn(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return tool::Failure{dir + ": " + std::strerror(errno)};
  std::vector<FolderEntry> names;
  while (dirent* entry = readdir(d))
    if (const auto month = tool::ParseMonthName(entry->d_name)) names.push_back({entry->d_name, month->canonical});
  closedir(d);
  return names;
}

// stat follows links, so a link to a regular file counts as one, while a link that leads nowhere
// or a name that has vanished gives false.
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
  // Grouping keeps the folder's order inside each month, which the choice of the first regular
  // file below depends on.
  for (const FolderEntry& entry : listed.value()) byMonth[entry.upper].push_back(entry.name);
  std::vector<backup::Entry> files;
  for (auto& [upper, names] : byMonth) {
    // The exact upper-case name wins if it is a regular file, otherwise the first regular file of
    // the month does. With jan2026.dta a file and JAN2026.DTA a folder, jan2026.dta is taken and
    // the folder is told as left out.
    auto opened = std::find(names.begin(), names.end(), upper);
    if (opened == names.end() || !IsRegularFile(dir + "/" + upper))
      opened =
          std::find_if(names.begin(), names.end(), [&](const std::string& n) { return IsRegularFile(dir + "/" + n); });
    // No name of the month is a regular file. One is taken all the same, so that the checks below
    // can say what it is instead of the month dropping out without a word.
    if (opened == names.end()) opened = names.begin();
    for (const std::string& other : names)
      if (other != *opened)
        warnings.push_back(dir + "/" + other + " names the same month as " + *opened +
                           ", which the log book opens; left out");
    const std::string path = dir + "/" + *opened;
    struct stat info {};
    // lstat looks at the name itself, so ENOENT here means the name has gone, and there is nothing
    // to warn about. A link that leads nowhere still passes this and is told by the next check.
    if (lstat(path.c_str(), &info) != 0 && errno == ENOENT) continue;  // gone since the folder was listed
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0 && errno == ENOENT) {
      warnings.push_back("not a month file: " + path + " is a symbolic link that leads nowhere; left out");
      continue;
    }
    // A month longer than it should be is kept as it is, damage and all: a backup
    // holds what the folder holds. Only what is plainly no month file is left out.
    tool::FileBytes bytes = tool::ReadMonthBytes(path, backup::kLargestFileBytes);
    // A refusal means the thing is no month file, which costs only a warning. Any other failure,
    // handled next, ends the whole backup, since an archive that silently lacked a real month
    // would look complete.
    if (!bytes.ok() && bytes.failure().refused) {
      warnings.push_back("not a month file: " + path + " is " + bytes.message() + "; left out");
      continue;
    }
    if (!bytes.ok()) return tool::Failure{path + ": " + bytes.message()};
    // Only the name, size and hash are kept; the bytes go at the end of this turn of the loop. The
    // name keeps its case from the folder, as Backup opens the file by it again.
    files.push_back({*opened, bytes.value().size(), backup::Sha256Of(bytes.value())});
  }
  // The map is ordered by upper-case names, the manifest by the real ones: feb2026.dta comes
  // before JAN2026.DTA in the map but after it here, as capitals sort first. A fixed order matters
  // because --unless-same-as compares two manifests entry by entry.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

// An existing file at `to` that is no archive (a slip of the arguments) is not replaced.
bool MayReplace(const std::string& to) {
  struct stat info {};
  // With nothing to be found at the path there is nothing to protect. Other failures of stat also
  // pass, and are left to the writing itself.
  if (stat(to.c_str(), &info) != 0) return true;
  if (!S_ISREG(info.st_mode)) return false;
  std::array<std::uint8_t, 12> prefix{};
  std::size_t have = 0;
  // O_NONBLOCK keeps the open from waiting should a FIFO have taken the file's place since the
  // stat, and O_NOCTTY keeps a terminal from becoming the controlling one.
  if (const int fd = open(to.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); fd >= 0) {
    const ssize_t n = pread(fd, prefix.data(), prefix.size(), 0);
    have = n > 0 ? static_cast<std::size_t>(n) : 0;
    close(fd);
  }
  // What cannot be read is probed as no bytes at all.
  const tool::Status known = backup::CheckArchivePrefix(std::span(prefix).first(have));
  // Only a refusal, meaning the bytes are no archive at all, protects the file. A failure of
  // another kind does not, so an archive may be replaced even when it is damaged further on: just
  // its first 12 bytes are looked at.
  return known.ok() || !known.failure().refused;
}

struct BackupOptions {
  // An empty string stands for an option that was not given; Backup tests for that and not for a
  // separate flag.
  std::string dir, to, passphraseFd, unlessSameAs;
  bool encrypt = false, skipEmpty = false, keyring = false;
};

// The order of the steps matters. The months are hashed first, so an empty folder can end the run
// before a passphrase is asked; the passphrase comes before the comparison, which may need it; and
// the target is looked at only when something is going to be written.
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
  // Prints and gives the exit status in one, so a caller can return it directly. The warnings loop
  // below uses it just to print and drops the 1, as entries left out do not make the backup fail.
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

  // Comes before the passphrase so that a run with nothing to save asks for none. Without
  // --skip-empty an empty folder goes on and gives an archive of no files.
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
    // There are three outcomes: a passphrase is kept, none is kept, or the keyring failed. The
    // last two both go on with a plain archive, and the message printed tells them apart.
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
    // Reads and checks the whole of LAST, not just its manifest, so a damaged one never counts as
    // unchanged. A failure here is not reported: it only means that a new archive gets written.
    const tool::Result<backup::Manifest> previous =
        ReadArchiveFile(last, [&](const backup::KeySettings& settings, backup::KeyMaterial& key) -> tool::Status {
          // Lets LAST be opened with the passphrase of this run alone. Without one, or when
          // deriving fails, NoKey answers instead, so the user is not asked a second time.
          if (!passphrase || !backup::DeriveFromPassphrase(passphrase->text(), settings, key))
            return NoKey(settings, key);
          return {};
        });
    // All three must hold. The encryption is compared too, so turning it on or off writes a new
    // archive even when no month has changed. The files compare by name, size, hash and order,
    // which means that a change of case in a name counts as a change.
    if (previous.ok() && previous.value().encrypted == passphrase.has_value() && previous.value().files == files) {
      std::printf("%s: unchanged since %s; nothing written\n", dir.c_str(), last.c_str());
      return 0;
    }
  }
  if (!MayReplace(to)) return fail(to + " exists and is not a backup archive; not replaced");

  std::optional<backup::KeySettings> settings;
  backup::KeyMaterial key{};
  // Clears the key on every way out of the function, early returns included. It is declared after
  // key and so is destroyed before it, while the array still exists. sodium_memzero is used
  // because a plain memset of memory about to die may be optimized away.
  struct Wipe {
    backup::KeyMaterial& key;
    ~Wipe() { sodium_memzero(key.data(), key.size()); }
  } wipe{key};
  if (passphrase) {
    // Each encrypted archive gets new settings with a fresh salt, so the same passphrase gives
    // different key material every time.
    settings = backup::NewKeySettings();
    if (!backup::DeriveFromPassphrase(passphrase->text(), *settings, key))
      return fail("not enough memory to derive the key");
  }
  const tool::Status written = tool::WriteFileInPieces(to, [&](const tool::PieceSink& sink) -> tool::Status {
    // The writer can be neither copied nor moved. This compiles because both arms make a temporary
    // of the same type, which is built directly in place; a named writer in either arm would not
    // work.
    backup::ArchiveWriter writer =
        settings ? backup::ArchiveWriter(sink, files, *settings, key) : backup::ArchiveWriter(sink, files);
    if (tool::Status begun = writer.Begin(); !begun.ok()) return begun;
    for (const backup::Entry& file : files) {
      const std::string path = dir + "/" + file.name;
      tool::FileBytes bytes = tool::ReadMonthBytes(path, backup::kLargestFileBytes);
      if (!bytes.ok()) return tool::Failure{path + ": " + bytes.message()};
      // Begin has already written this file's size and hash into the manifest. Bytes that changed
      // since the first read would make an archive that fails its own check, so the write is given
      // up instead. The size is compared first and spares the hash when it differs.
      if (bytes.value().size() != file.size || backup::Sha256Of(bytes.value()) != file.sha256)
        return tool::Failure{path + " changed while it was being backed up; run the backup again"};
      if (tool::Status added = writer.Data(bytes.value()); !added.ok()) return added;
    }
    return writer.End();
  });
  if (!written.ok()) return fail(written.message());
  std::uint64_t bytes = 0;
  // Adds up the manifest's sizes: month data alone, without the header, manifest, checksum or
  // sealing that make the archive itself longer.
  for (const auto& file : files) bytes += file.size;
  std::printf("%s: %zu month files, %llu bytes%s\n", to.c_str(), files.size(), static_cast<unsigned long long>(bytes),
              settings ? ", encrypted" : "");
  return 0;
}

// The options live in a shared_ptr because CLI11 keeps references to the fields and fills them in
// when it parses, after this function has returned. The returned closure holds the struct alive
// until the command has run.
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

// Gives no callback for the data, so the months are checked and not kept. The listing is printed
// only after the whole read has succeeded: a damaged archive gives an error and no lines that
// could be taken for verified files.
int Verify(const VerifyOptions& options) {
  const backup::PassphraseSource source = PassphraseFrom(options.passphraseFd);
  if (!backup::InitCrypto()) {
    std::fprintf(stderr, "logbook-tool verify: libsodium cannot start\n");
    return 1;
  }
  const std::string& path = options.file;
  // Its callback is called only when the archive turns out to be encrypted; a plain one is checked
  // without any key.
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

// Shares its options with the returned closure for the same reason as DefineBackup: parsing fills
// them in later.
std::function<int()> DefineVerify(CLI::App& app) {
  auto options = std::make_shared<VerifyOptions>();
  app.add_option("FILE", options->file, "the backup archive")->required();
  AddPassphraseFd(app, options->passphraseFd);
  app.footer(kVerifyDetails);
  return [options] { return Verify(*options); };
}

struct RestoreOptions {
  std::string file, into, passphraseFd, month;
  // 0 stands for no --day; any other number, a negative one too, goes to RestoreDay, which checks
  // the range.
  int day = 0;
  bool overwrite = false;
};

// "JAN2026" or "JAN2026.DTA", in any case, as the month's file name.
std::string MonthAsked(const std::string& month) {
  const std::optional<tool::MonthName> name =
      tool::ParseMonthName(month.find('.') == std::string::npos ? month + ".DTA" : month);
  if (!name) throw tool::UsageError("--month needs a month such as JAN2026");
  return name->canonical;
}

// One day's record of the archive put into the month on disk, slot by slot as merge
// does: an empty slot takes the archive's text, one that holds another is replaced only
// with --overwrite.
int RestoreDay(const RestoreOptions& options, const std::string& month, const backup::DeriveKey& derive) {
  auto fail = [](const std::string& what) {
    std::fprintf(stderr, "logbook-tool restore: %s\n", what.c_str());
    return 1;
  };
  tool::Result<backup::MonthBytes> months =
      backup::ReadArchiveMonths(options.file, derive, [&](const std::string& n) { return n == month; });
  if (!months.ok()) return fail(options.file + ": " + months.message() + "; nothing written");
  if (months.value().empty()) return fail(options.file + " holds no " + month + "; nothing written");
  const std::vector<std::uint8_t>& archived = months.value().begin()->second;
  const int days = tool::ParseMonthName(month)->days;
  // The highest day depends on the month, so the range is checked here and not while parsing. It
  // must come before the casts to size_t below, which would turn a negative day into a huge
  // number.
  if (options.day < 1 || options.day > days)
    throw tool::UsageError(month + " has no day " + std::to_string(options.day));
  // An archived month may be shorter than it should be, since backup keeps damaged ones. Only the
  // day asked for has to be there in full: day 3 needs three records, and its own starts after
  // two.
  if (archived.size() < static_cast<std::size_t>(options.day) * monthlog::kDayRecordBytes)
    return fail(options.file + ": its " + month + " holds no day " + std::to_string(options.day) + "; nothing written");

  tool::MonthToWrite target;
  // A month the folder already holds keeps its spelling, such as jan2026.dta; a new one gets the
  // canonical name. This avoids making a second name for the same month.
  target.path = options.into + "/" + platform::dos_names::FindEntryIn(options.into, month).value_or(month);
  if (tool::Status opened = tool::OpenMonthToWrite(target); !opened.ok())
    return fail(
        (target.lock.busy() ? target.path + " is in use by another program (the log book?)" : opened.message()) +
        "; nothing written");
  // A missing month starts as zero bytes of full length, 31 records for a month of 31 days, so the
  // file made from it covers every day and not just the restored one.
  std::vector<std::uint8_t> now =
      target.exists ? target.bytes
                    : std::vector<std::uint8_t>(static_cast<std::size_t>(days) * monthlog::kDayRecordBytes);
  // The month on disk must have its exact length, stricter than for the archived one, because it
  // is written back whole and the day is placed in it by position.
  if (now.size() != static_cast<std::size_t>(days) * monthlog::kDayRecordBytes)
    return fail(target.path + " is damaged (" + std::to_string(now.size()) +
                " bytes); see logbook-tool check; nothing written");
  // The month as it would be with the archive's day in it, merged into the month as it is.
  std::vector<std::uint8_t> withDay = now;
  const auto record = std::span<const std::uint8_t>(archived)
                          .subspan(static_cast<std::size_t>(options.day - 1) * monthlog::kDayRecordBytes)
                          .first<monthlog::kDayRecordBytes>();
  // Days count from 1 for the user and from 0 here, so day 1 is record 0. The record goes through
  // ReadDay first and is not copied as raw bytes.
  monthlog::PutDayRecord(withDay, options.day - 1, monthlog::ReadDay(record).record);
  tool::Result<tool::MergePlan> planned = tool::PlanMerge(now, withDay, std::nullopt);
  if (!planned.ok()) return fail(planned.message() + "; nothing written");
  tool::MergePlan& plan = planned.value();
  // In each conflict a is the text on disk and b the archive's. All are listed before the refusal,
  // so the user can judge what --overwrite would replace.
  if (!plan.conflicts.empty() && !options.overwrite) {
    for (const tool::MergeConflict& c : plan.conflicts)
      std::printf("%s day %d, %s\n  now: %s\n  archive: %s\n", month.c_str(), c.day, tool::SlotRange(c.slot).c_str(),
                  gfx::DecodeToUtf8(c.a.text).c_str(), gfx::DecodeToUtf8(c.b.text).c_str());
    return fail(target.path + " holds other texts in " + std::to_string(plan.conflicts.size()) + " slots of day " +
                std::to_string(options.day) + "; nothing written (give --overwrite to replace them)");
  }
  // Conflicts get this far only with --overwrite, and each is settled for the archive's text.
  // Until then plan.bytes does not yet hold the final month.
  for (const tool::MergeConflict& c : plan.conflicts) tool::Settle(plan, c, c.b.text);
  // Slots filled from the archive plus slots replaced: 3 filled and 2 settled conflicts are told
  // as 5.
  const int slots = plan.fromB + static_cast<int>(plan.conflicts.size());
  // Spares a rewrite that would change nothing. A missing month goes on and is created, even if
  // the archived day adds no text to it.
  if (target.exists && plan.bytes == target.bytes) {
    std::printf("%s: day %d already as the archive holds it\n", target.path.c_str(), options.day);
    return 0;
  }
  tool::TemporaryRun run;
  tool::Status written = run.Begin(options.into);
  if (written.ok()) written = tool::CommitMonth(target, plan.bytes, run);
  if (!written.ok()) return fail(written.message() + "; nothing written");
  std::printf("%s: day %d restored, %d %s\n", target.path.c_str(), options.day, slots, slots == 1 ? "slot" : "slots");
  return 0;
}

// One month of the archive on its way into the folder.
struct Restored {
  // Links the entry to its place in the archive, because the second read announces files by index
  // and not by name.
  std::size_t index = 0;  // in the manifest
  std::string target;
  // False means the name was free when it was looked at; the rename at the end must then not
  // replace a file that has turned up since.
  bool exists = false;
  mode_t mode = 0;
  platform::FileLock lock;  // on the month it replaces, held until the restore is done
  // Declared after lock and so destroyed before it: a temporary that was not renamed goes while
  // the month is still locked.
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

// The first read yields the manifest, and every decision is made from it and from the folder. The
// second read stages the months as temporaries, and the renames come last. Up to the first rename
// each way out leaves the existing months as they were.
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
  if (options.day != 0 && options.month.empty()) throw tool::UsageError("--day goes with --month");
  const std::string month = options.month.empty() ? "" : MonthAsked(options.month);
  if (options.day != 0) {
    // RestoreDay looks for the month in the folder and does not create the folder, unlike a whole
    // restore, so it has to exist already.
    if (struct stat info{}; stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      return fail(dir + " is not a folder; nothing written");
    KeyFromPassphrase key(source);
    return RestoreDay(options, month, key.Derive());
  }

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
  // A folder that does not exist yet leaves the map empty; every month then counts as new, and the
  // folder is made only after all the decisions.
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
    // ParseMonthName can be dereferenced without a test because ReadArchive accepts only month
    // file names in a manifest.
    if (!month.empty() && tool::ParseMonthName(file.name)->canonical != month) continue;
    auto work = std::make_unique<Restored>();
    work->index = i;
    // operator[] adds an empty list for a month the folder lacks, which the code below reads as a
    // new file. References into a std::map stay valid when later turns add more.
    const std::vector<std::string>& names = present[tool::ParseMonthName(file.name)->canonical];
    // Checked only for months this restore deals with: two names of some other month do not stand
    // in its way.
    if (names.size() > 1)
      return fail(dir + " holds " + names[0] + " and " + names[1] + ", one month under two names; nothing written");
    work->target = dir + "/" + (names.empty() ? file.name : names[0]);
    const std::string& target = work->target;
    struct stat info {};
    // lstat, so that a link that leads nowhere is not taken for a free name. Only ENOENT means
    // free; anything else, such as a folder that may not be searched, stops the restore.
    if (lstat(target.c_str(), &info) != 0) {
      if (errno != ENOENT) return fail(target + ": " + std::strerror(errno) + "; nothing written");
      work->mode = tool::NewFileMode();
      toWrite.push_back(std::move(work));
      continue;
    }
    // When the link does lead somewhere, stat overwrites info with what it leads to, and the test
    // for a regular file below then judges that.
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
    // Tested before --overwrite and before locking: a month that already holds these bytes is
    // neither a conflict nor written, so repeating a restore changes nothing.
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
    // The permissions are taken from the locked descriptor and not from the path, which could name
    // another file by now.
    if (fstat(work->lock.fd(), &locked) != 0) return fail(target + ": " + std::strerror(errno) + "; nothing written");
    work->exists = true;
    // Drops the file type and keeps the permission bits, so 0100644 becomes 0644 and the new file
    // gets the mode of the one it replaces.
    work->mode = locked.st_mode & 07777;
    toWrite.push_back(std::move(work));
  }
  if (!month.empty() && toWrite.empty() && same == 0) return fail(path + " holds no " + month + "; nothing written");
  if (!conflicts.empty()) {
    std::string list;
    for (const std::string& name : conflicts) list += (list.empty() ? "" : ", ") + name;
    return fail(dir + " already holds other contents for " + list +
                "; nothing written (give --overwrite to replace them)");
  }

  std::error_code made;
  // Gives no error when the folder already exists, so new and existing folders take the same way.
  std::filesystem::create_directories(dir, made);
  if (made) return fail(dir + ": " + made.message() + "; nothing written");
  // Leftovers of a restore that was killed go; this run's temporaries are known as its own.
  if (tool::Status begun = run.Begin(dir); !begun.ok()) return fail(begun.message() + "; nothing written");

  // Every month is first written whole under a temporary name and flushed; only then
  // are they renamed, one by one, so a full disk stops the restore before any month
  // is replaced. A temporary that is not renamed goes with its StagedFile. Only the
  // month being written is open.
  std::vector<Restored*> byIndex(archive.files.size(), nullptr);
  // Entries that need no writing, being the same already or not the month asked for, keep a null
  // pointer here. The pointers stay good because each Restored is held by a unique_ptr and toWrite
  // no longer changes.
  for (const auto& work : toWrite) byIndex[work->index] = work.get();
  Restored* current = nullptr;
  bool diskFailed = false;  // rather than the archive
  // An empty piece means that a file begins: the one before is closed and the next opened. If file
  // 1 of 0, 1 and 2 is already the same, its start closes 0 and leaves current null, its pieces
  // are dropped, and the start of 2 opens again. A month of no bytes still gets its start, and so
  // its empty file.
  auto stage = [&](std::size_t index, std::span<const std::uint8_t> bytes) -> tool::Status {
    if (bytes.empty()) {
      if (current)
        if (tool::Status closed = current->staged.Close(); !closed.ok()) return closed;
      // The index comes from the second read, whose manifest could be longer if the archive was
      // changed in between; the comparison after the read then refuses it.
      current = index < byIndex.size() ? byIndex[index] : nullptr;
      if (current) return current->staged.Open(current->target, current->mode, run.Tag());
      return {};
    }
    return current ? current->staged.Append(bytes) : tool::Status{};
  };
  const tool::Result<backup::Manifest> again = backup::ReadArchive(
      archiveFile.source(), key.Derive(), [&](std::size_t index, std::span<const std::uint8_t> bytes) {
        tool::Status staged = stage(index, bytes);
        // A failing callback ends the read, so the last value tells whether the failure came from
        // staging. The message then leaves out the archive's path, which would put the blame on
        // the wrong file.
        diskFailed = !staged.ok();
        return staged;
      });
  if (!again.ok()) return fail((diskFailed ? "" : path + ": ") + again.message() + "; nothing written");
  // No further start follows the last file, so nothing in stage closes it; that is done here,
  // before any rename.
  if (current)
    if (tool::Status closed = current->staged.Close(); !closed.ok())
      return fail(closed.message() + "; nothing written");
  // The targets were chosen by index from the first manifest. If the second differed, the bytes
  // staged under an index could belong to another month, so nothing is renamed unless the two are
  // equal.
  if (again.value().files != archive.files) return fail(path + " changed while it was read; nothing written");

  // Here the restore stops being all or nothing: the renames are separate, and one that fails
  // leaves those before it in place. Failing at i = 2 of 5 reports 2 restored, and the temporaries
  // of the rest go when toWrite is destroyed.
  for (std::size_t i = 0; i < toWrite.size(); ++i) {
    Restored& work = *toWrite[i];
    // A month that was not there must not replace one another program made meanwhile.
    if (tool::Status committed = work.staged.Commit(!work.exists); !committed.ok())
      return fail(committed.message() + "; " + std::to_string(i) + " of " + std::to_string(toWrite.size()) +
                  " month files were restored before this, the rest were not");
    // Printed after each rename, so if a later one fails the output still names the months that
    // were replaced.
    std::printf("%s\n", work.target.c_str());
  }
  std::printf("%s: %zu month files restored, %zu already the same\n", dir.c_str(), toWrite.size(), same);
  return 0;
}

// The two forms of restore share these options; that --day needs --month is checked in Restore and
// not by the parser.
std::function<int()> DefineRestore(CLI::App& app) {
  auto options = std::make_shared<RestoreOptions>();
  app.add_option("FILE", options->file, "the backup archive")->required();
  app.add_option("--into", options->into, "the folder to write the month files into")->type_name("DIR")->required();
  app.add_flag("--overwrite", options->overwrite, "replace month files (with --day: slots) that hold other contents");
  app.add_option("--month", options->month, "only this month of the archive (JAN2026)")->type_name("MMMYYYY");
  app.add_option("--day", options->day, "with --month: only this day's record, merged into the month")->type_name("N");
  AddPassphraseFd(app, options->passphraseFd);
  app.footer(kRestoreDetails);
  return [options] { return Restore(*options); };
}

struct KeyringOptions {
  std::string action, passphraseFd;
};

// DefineKeyring admits only three actions, so what is neither forget nor status is set. Those two
// return before the passphrase is asked for, which is why --passphrase-fd is refused with them.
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
    // No passphrase kept is a valid answer with exit status 0; only a keyring that could not be
    // asked gives 1.
    tool::Result<std::optional<backup::Passphrase>> kept = backup::KeyringPassphrase();
    if (!kept.ok()) return fail(kept.message());
    std::printf("%s\n", kept.value() ? "a passphrase is kept: the daily backups are encrypted"
                                     : "no passphrase is kept: the daily backups are plain");
    return 0;
  }
  tool::Result<backup::Passphrase> passphrase = backup::GetPassphrase(source, true);
  if (!passphrase.ok()) return fail(passphrase.message());
  // The success message waits for this: if the keyring does not take the passphrase, the command
  // must not claim that backups will be encrypted.
  if (tool::Status kept = backup::KeepInKeyring(passphrase.value()); !kept.ok()) return fail(kept.message());
  std::printf("the passphrase is kept in the desktop keyring; the daily backups are encrypted with it from now on\n");
  return 0;
}

// The IsMember check is what lets Keyring treat its last branch as set; a new action added here
// needs its own branch there.
std::function<int()> DefineKeyring(CLI::App& app) {
  auto options = std::make_shared<KeyringOptions>();
  app.add_option("ACTION", options->action, "set, status or forget")
      ->required()
      ->check(CLI::IsMember({"set", "status", "forget"}));
  AddPassphraseFd(app, options->passphraseFd);
  app.footer(kKeyringDetails);
  return [options] { return Keyring(*options); };
}

// Nothing else here refers to these constants. Constructing them at start-up is what hands each
// command's name, summary and Define function to the tool.
const tool::Registration kBackup("backup", "write every month file of a folder into one archive", DefineBackup);
const tool::Registration kVerify("verify", "check every byte of a backup archive", DefineVerify);
const tool::Registration kRestore("restore", "write the month files of a backup archive into a folder", DefineRestore);
const tool::Registration kKeyring("keyring", "keep the daily backup's passphrase in the desktop keyring",
                                  DefineKeyring);

}  // namespace
