// logbook-tool merge: two copies of a month made one, slot by slot, and the conflict
// copies a synchronising service left beside the months mended the same way.

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "backup_files.h"
#include "command.h"
#include "gfx/charset.h"
#include "month_data.h"
#include "month_merge.h"
#include "platform/config.h"
#include "platform/dos_names.h"
#include "platform/posix_io.h"

namespace {

// Plans a merge in memory, settles its conflicts and commits the result under the target's lock.
// Merge checks the options and goes one of two ways: it merges two named months with an optional
// base, or it hands a folder to MergeConflicts, which looks for a base for each copy and moves
// merged copies away. Both ways lead to MergeOne, whose Outcome tells MergeConflicts whether a
// copy may leave the folder. The order matters: the lock is taken before the sides are read, and a
// copy is moved after its month holds the merge.
constexpr char kDetails[] =
    "Merges two copies of one month slot by slot and writes the result as C (--into C,\n"
    "a new file, or A or B themselves) or into A (--in-place). A slot empty on one side\n"
    "takes the other's text; the same text (whatever order its marks were typed in) is\n"
    "kept once; two different texts are a conflict. With --base X, the month as it was\n"
    "before the two copies parted (a month file, or a backup archive holding the month),\n"
    "the merge is three-way: a slot changed on one side only takes that side's text (an\n"
    "entry cleared there too), and only slots changed on both sides differently are\n"
    "conflicts. A slot whose length byte is past 130 (damaged) is a conflict against any\n"
    "other text. Copies of different numbers of days are refused.\n"
    "\n"
    "Conflicts are listed and nothing is written, unless --prefer says how to settle them\n"
    "(a, b, or longer: the text of more characters, A's on a tie) or --interactive asks\n"
    "for each on the terminal, showing both texts: a, b, j (both, joined as \"A / B\", when\n"
    "that fits the slot's 130 bytes and the day page's 68 cells), s (skip: A's text stays)\n"
    "or q (quit: nothing is written).\n"
    "\n"
    "--conflicts FOLDER finds the conflict copies in FOLDER (see logbook-tool check) and\n"
    "merges each into its month in FOLDER by the same rules, three-way with the month\n"
    "from the newest backup archive made before both the month and the copy last changed\n"
    "(in --backups DIR, else LOGBOOK_BACKUP_DIR, else FOLDER/backups); a copy merged\n"
    "whole (no slot skipped) is moved into conflicts/ under that backup folder, never\n"
    "deleted. Encrypted archives are opened with the passphrase of --passphrase-fd, or\n"
    "else the one the desktop keyring keeps.\n"
    "\n"
    "The month is written as import writes one: under its lock (when the log book has a\n"
    "day of it open, nothing is written), whole under a temporary name, flushed and\n"
    "renamed; a merge that cannot be written whole writes nothing.\n"
    "\n"
    "Exit status: 0 when merged (or nothing was to be done), 1 when conflicts were left\n"
    "unsettled or something could not be read or written, 2 for wrong arguments.\n";

// An empty string means that the option was not given, which is how Merge tells the two forms of
// the command apart and finds wrong combinations.
struct MergeOptions {
  std::string a, b, into, base, prefer, conflicts, backups, passphraseFd;
  bool inPlace = false, interactive = false;
};

void Fail(const std::string& what) { std::fprintf(stderr, "logbook-tool merge: %s\n", what.c_str()); }

// The date is added when month parses as a month name; MergeOne may pass a plain file name
// instead, and then the day number stands alone.
std::string Where(const std::string& month, const tool::MergeConflict& c) {
  const std::optional<tool::MonthName> name = tool::ParseMonthName(month);
  return month + " day " + std::to_string(c.day) +
         (name ? " (" + tool::IsoDate(name->year, name->month, c.day) + ")" : "") + ", " + tool::SlotRange(c.slot);
}

// Both marks can appear together: a damaged slot with no text shows as "[damaged] (empty)".
std::string Shown(const tool::SlotSide& side) {
  return (side.damaged ? "[damaged] " : "") + (side.text.empty() ? "(empty)" : gfx::DecodeToUtf8(side.text));
}

// Compares device and inode and not the spelling of the paths, so ./X and X, or a link and its
// target, count as one file. A path that cannot be examined matches nothing, not even itself.
bool SameFile(const std::string& x, const std::string& y) {
  struct stat a {
  }, b{};
  return stat(x.c_str(), &a) == 0 && stat(y.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Skipped means that at least one answer was s. Quit stands for the answer q and for the end of
// the input.
enum class Settled { All, Skipped, Quit };

// Asks for each conflict on the terminal (standard input and output).
Settled AskEach(tool::MergePlan& plan, const std::string& month) {
  bool skipped = false;
  // Settle changes the plan whose conflicts are being walked here, so it has to leave that list
  // alone.
  for (const tool::MergeConflict& c : plan.conflicts) {
    // Empty when the two texts cannot be joined; j is then neither offered nor accepted.
    const std::optional<std::vector<std::uint8_t>> joined = tool::Joined(c);
    std::printf("%s\n  a: %s\n  b: %s\n", Where(month, c).c_str(), Shown(c.a).c_str(), Shown(c.b).c_str());
    for (;;) {
      // The string built for j is a temporary that lives until printf has returned, so its c_str
      // is valid for the call.
      std::printf("a, b, %ss (skip: a stays) or q (quit, write nothing)? ",
                  joined ? ("j (" + gfx::DecodeToUtf8(*joined) + "), ").c_str() : "");
      // The prompt ends without a newline and could otherwise sit in the buffer while getline
      // waits.
      std::fflush(stdout);
      std::string answer;
      // No answer can come after the end of the input; taking it as quit keeps the loop from
      // asking forever.
      if (!std::getline(std::cin, answer)) {
        std::printf("\n");
        return Settled::Quit;
      }
      if (answer == "a" || answer == "b") {
        // Answers change the plan in memory, so a later q still discards them all.
        tool::Settle(plan, c, answer == "a" ? c.a.text : c.b.text);
      } else if (answer == "j" && joined) {
        tool::Settle(plan, c, *joined);
      } else if (answer == "s") {
        tool::Settle(plan, c, c.a.text);  // a damaged slot is mended all the same
        // The slot gets the same text as with the answer a, but the skip is remembered, so that
        // MergeConflicts leaves the copy where it is.
        skipped = true;
      } else if (answer == "q") {
        return Settled::Quit;
      } else {
        continue;
      }
      break;
    }
  }
  return skipped ? Settled::Skipped : Settled::All;
}

// In the code, whole means that no conflict was skipped; conflicts settled in favour of A, by
// --prefer or by an answer, count as whole too. MergeConflicts moves a copy away when status is 0
// and whole is true.
struct Outcome {
  int status = 0;
  bool whole = false;  // every slot of B is in the month now
};

// Merges the month B into A and writes the result as `target`.
Outcome MergeOne(const MergeOptions& options, const std::string& aPath, const std::string& bPath,
                 const std::string& target, const std::optional<std::vector<std::uint8_t>>& base,
                 const std::string& baseName) {
  Outcome outcome;
  // Failure is assumed until the conflicts are settled, so the early returns below have nothing to
  // set.
  outcome.status = 1;
  tool::MonthToWrite month;
  month.path = target;
  // The target is locked before either side is read, and month lives until this function returns.
  // Reading first would let the log book change the month between the read and the write, and its
  // change would be lost.
  if (tool::Status opened = tool::OpenMonthToWrite(month); !opened.ok()) {
    Fail(month.lock.busy()
             ? target + " is in use: the log book (or another logbook-tool) is writing it; nothing written"
             : opened.message() + "; nothing written");
    return outcome;
  }
  // A target that exists must be one of the two sides, or an unrelated month would be overwritten.
  // SameFile lets another spelling of A's path pass.
  const bool targetIsA = month.exists && SameFile(target, aPath);
  const bool targetIsB = month.exists && SameFile(target, bPath);
  if (month.exists && !targetIsA && !targetIsB) {
    Fail(target + " exists and is neither A nor B; nothing written (give a new name, or --in-place)");
    return outcome;
  }
  auto read = [&](const std::string& path, bool isTarget) -> std::optional<std::vector<std::uint8_t>> {
    // The side that is also the target uses the bytes loaded when it was opened, so the merge and
    // the later comparison with month.bytes start from the same content.
    if (isTarget) return month.bytes;
    tool::FileBytes bytes = tool::ReadMonthBytes(path);
    if (!bytes.ok()) {
      Fail(path + ": " + bytes.message() + "; nothing written");
      return std::nullopt;
    }
    return std::move(bytes.value());
  };
  const std::optional<std::vector<std::uint8_t>> a = read(aPath, targetIsA);
  // B is not read when A has failed, so one problem gives one message.
  const std::optional<std::vector<std::uint8_t>> b = a ? read(bPath, targetIsB) : std::nullopt;
  if (!a || !b) return outcome;

  // The month is named after A's file, else after the target; failing both, A's plain file name
  // serves for the messages. If that does not parse as a month, the size check below is passed
  // over.
  std::string name = tool::MonthOfCopy(aPath);
  if (name.empty()) name = tool::MonthOfCopy(target);
  if (name.empty()) name = tool::BaseName(aPath);
  if (const std::optional<tool::MonthName> known = tool::ParseMonthName(name);
      known && a->size() != static_cast<std::size_t>(known->days) * monthlog::kDayRecordBytes) {
    // A month of 30 days must hold exactly 30 * 1310 = 39300 bytes; more is refused as well as
    // less.
    Fail(aPath + " holds " + std::to_string(a->size()) + " bytes, not the " + std::to_string(known->days) +
         " days of " + name + "; see logbook-tool check; nothing written");
    return outcome;
  }
  // The base is passed as a view of the caller's bytes, not as a copy. Without one the merge is
  // two-way.
  tool::Result<tool::MergePlan> planned =
      tool::PlanMerge(*a, *b, base ? std::optional<std::span<const std::uint8_t>>(*base) : std::nullopt);
  if (!planned.ok()) {
    Fail(aPath + " and " + bPath + ": " + planned.message() + "; nothing written");
    return outcome;
  }
  tool::MergePlan& plan = planned.value();
  bool skipped = false;
  if (!plan.conflicts.empty()) {
    if (options.interactive) {
      const Settled settled = AskEach(plan, name);
      if (settled == Settled::Quit) {
        std::printf("%s: nothing written\n", target.c_str());
        return outcome;
      }
      skipped = settled == Settled::Skipped;
    } else if (!options.prefer.empty()) {
      // The last branch needs no test of its own, because the check on --prefer admits just a, b
      // and longer.
      const tool::Preference preference = options.prefer == "a"   ? tool::Preference::A
                                          : options.prefer == "b" ? tool::Preference::B
                                                                  : tool::Preference::Longer;
      for (const tool::MergeConflict& c : plan.conflicts) tool::Settle(plan, c, tool::Preferred(c, preference));
    } else {
      // The conflicts go to standard output as the result of the run, the refusal to standard
      // error.
      for (const tool::MergeConflict& c : plan.conflicts)
        std::printf("conflict: %s\n  a: %s\n  b: %s\n", Where(name, c).c_str(), Shown(c.a).c_str(), Shown(c.b).c_str());
      Fail(std::to_string(plan.conflicts.size()) + (plan.conflicts.size() == 1 ? " conflict" : " conflicts") + " in " +
           name + "; nothing written (settle them with --prefer a|b|longer or --interactive)");
      return outcome;
    }
  }
  // Relies on plan.conflicts still listing the conflicts after they were settled.
  const std::string summary = std::to_string(plan.fromB) + " from B, " + std::to_string(plan.conflicts.size()) +
                              (plan.conflicts.size() == 1 ? " conflict" : " conflicts") + " settled" +
                              (base ? ", three-way with " + baseName : "");
  // Set before the comparison below, so that a month which already holds the merge counts as a
  // success and its conflict copy can still be moved away.
  outcome.status = 0;
  outcome.whole = !skipped;
  if (month.exists && plan.bytes == month.bytes) {
    std::printf("%s: already holds the merge (%s); nothing to write\n", target.c_str(), summary.c_str());
    return outcome;
  }
  tool::TemporaryRun run;
  tool::Status written = run.Begin(tool::FolderOf(target));
  // Nothing is committed unless Begin has succeeded; a failure of either ends in the same message.
  if (written.ok()) written = tool::CommitMonth(month, plan.bytes, run);
  if (!written.ok()) {
    Fail(written.message() + "; nothing written");
    // Takes back the success set above, whole included, so that a failed write does not let the
    // copy be moved away.
    outcome = {};
    outcome.status = 1;
    return outcome;
  }
  std::printf("%s: merged, %s\n", target.c_str(), summary.c_str());
  return outcome;
}

// The month from a --base: a month file, or the month `name` in a backup archive.
std::optional<std::vector<std::uint8_t>> LoadBase(const std::string& path, const std::string& name,
                                                  const backup::DeriveKey& derive) {
  // From an archive the filter admits the one month called name, so the first entry of the result
  // is the wanted one. A plain month file is read whatever it is called.
  if (backup::LooksLikeArchive(path)) {
    tool::Result<backup::MonthBytes> months =
        backup::ReadArchiveMonths(path, derive, [&](const std::string& n) { return n == name; });
    if (!months.ok()) {
      Fail(path + ": " + months.message() + "; nothing written");
      return std::nullopt;
    }
    // The user named this archive as the base, so a month missing from it is a failure;
    // MergeConflicts, which searches by itself, goes on to an older archive instead.
    if (months.value().empty()) {
      Fail(path + " holds no " + name + "; nothing written");
      return std::nullopt;
    }
    return std::move(months.value().begin()->second);
  }
  tool::FileBytes bytes = tool::ReadMonthBytes(path);
  if (!bytes.ok()) {
    Fail(path + ": " + bytes.message() + "; nothing written");
    return std::nullopt;
  }
  return std::move(bytes.value());
}

// The first one set wins: --backups, then the setting from the environment, then a folder inside
// the one being mended, such as months/backups for --conflicts months.
std::string BackupFolder(const MergeOptions& options) {
  if (!options.backups.empty()) return options.backups;
  if (auto dir = platform::BackupDirSetting([](const char* name) { return std::getenv(name); })) return *dir;
  return options.conflicts + "/backups";
}

// Moves a merged copy into `dir` under a name not taken there.
tool::Status PutAside(const std::string& copy, const std::string& dir) {
  std::error_code made;
  std::filesystem::create_directories(dir, made);
  if (made) return tool::Failure{dir + ": " + made.message()};
  const std::string base = tool::BaseName(copy);
  // A copy called X is tried as X, then as 1-X, 2-X and so on up to 999-X.
  for (int n = 0; n < 1000; ++n) {
    const std::string to = dir + "/" + (n ? std::to_string(n) + "-" : "") + base;
    // RENAME_NOREPLACE makes the kernel refuse a taken name in the same step as the move; a plain
    // rename would silently replace a copy put there earlier.
    if (renameat2(AT_FDCWD, copy.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return tool::SyncFolder(dir);
    if (errno == EEXIST) continue;
    if (errno != EXDEV) return tool::Failure{"cannot move " + copy + " to " + dir + ": " + std::strerror(errno)};
    // Another disk: a whole copy first, then the original goes.
    if (std::filesystem::exists(to)) continue;
    // The original is removed last: a failure before unlink leaves it where it was, and a failure
    // of unlink leaves both files.
    tool::FileBytes bytes = tool::ReadWholeFile(copy, monthlog::kLargestMonthBytes);
    if (!bytes.ok()) return tool::Failure{copy + ": " + bytes.message()};
    if (tool::Status written = tool::WriteFileAtomically(to, bytes.value()); !written.ok()) return written;
    if (unlink(copy.c_str()) != 0) return tool::Failure{"cannot remove " + copy + ": " + std::strerror(errno)};
    return tool::SyncFolder(tool::FolderOf(copy));
  }
  return tool::Failure{"no free name for " + base + " in " + dir};
}

// Empty when the path cannot be examined; the search for a base then leaves the archive out, or,
// for a month or its copy, uses no archive at all.
std::optional<timespec> ChangedAt(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return info.st_mtim;
}
// A strict order: 5 s 10 ns is before 5 s 20 ns, and of two equal times neither is before the
// other. std::sort needs that strictness, and in the choice of a base it turns down an archive
// whose time ties with a change.
bool Before(const timespec& x, const timespec& y) {
  return x.tv_sec < y.tv_sec || (x.tv_sec == y.tv_sec && x.tv_nsec < y.tv_nsec);
}

int MergeConflicts(const MergeOptions& options) {
  const std::string& folder = options.conflicts;
  const auto listed = platform::posix::ListFolder(folder);
  if (!listed) {
    Fail(folder + ": " + std::strerror(errno));
    return 1;
  }
  const std::string backups = BackupFolder(options);
  // The archives of the backup folder, newest first.
  std::vector<std::pair<timespec, std::string>> archives;
  // A backup folder that cannot be listed is no error: archives stays empty and the merges are
  // two-way.
  if (const auto inBackups = platform::posix::ListFolder(backups))
    for (const auto& entry : *inBackups)
      if (entry.kind == platform::posix::EntryKind::RegularFile && entry.name.ends_with(".lbk"))
        if (const auto at = ChangedAt(backups + "/" + entry.name))
          archives.push_back({*at, backups + "/" + entry.name});
  // The arguments are swapped to put the newest first, so the search below can stop at the first
  // archive that serves.
  std::sort(archives.begin(), archives.end(), [](const auto& x, const auto& y) { return Before(y.first, x.first); });

  // An encrypted archive is opened with the passphrase given, or else the keyring's.
  backup::KeyFromPassphrase given(backup::PassphraseFrom(options.passphraseFd));
  // The outer optional tells whether the keyring was asked, the inner one whether it gave a
  // passphrase. A failed or empty answer is kept as well, so further archives do not ask again.
  std::optional<std::optional<backup::Passphrase>> kept;
  const backup::DeriveKey derive = [&](const backup::KeySettings& settings, backup::KeyMaterial& key) -> tool::Status {
    // With --passphrase-fd the keyring is not tried, even when the given passphrase does not open
    // the archive.
    if (!options.passphraseFd.empty()) return given.Derive()(settings, key);
    if (!kept) {
      tool::Result<std::optional<backup::Passphrase>> fromKeyring = backup::KeyringPassphrase();
      kept.emplace();
      if (fromKeyring.ok() && fromKeyring.value()) kept->emplace(std::move(*fromKeyring.value()));
    }
    if (!*kept || !backup::DeriveFromPassphrase((*kept)->text(), settings, key))
      return tool::Failure{"it is encrypted and no passphrase is at hand"};
    return {};
  };

  int status = 0, found = 0;
  // Sorted by name, so several copies of one month are merged in a fixed order, each into the
  // result of those merged before it.
  std::vector<platform::posix::FolderEntry> entries = *listed;
  std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
  for (const auto& entry : entries) {
    const std::optional<tool::ConflictCopy> copy = tool::ConflictCopyOf(entry.name);
    if (!copy || entry.kind != platform::posix::EntryKind::RegularFile) continue;
    ++found;
    const std::string copyPath = folder + "/" + entry.name;
    // Any kind of entry counts as the month here, so the advice to rename the copy is given when
    // that name is free.
    const std::optional<std::string> monthName =
        platform::dos_names::FindEntryIn(folder, copy->month, platform::dos_names::EntryKind::Any);
    if (!monthName) {
      Fail(copyPath + ": " + folder + " holds no " + copy->month + "; left as it is (rename it to " + copy->month +
           " to keep it as the month)");
      // A copy that cannot be handled does not stop the others, but the exit status stays 1 to the
      // end.
      status = 1;
      continue;
    }
    const std::string monthPath = folder + "/" + *monthName;
    std::printf("%s: a conflict copy (%s) of %s\n", copyPath.c_str(), copy->service.c_str(), monthPath.c_str());
    // The base must be older than the last change on either side, or it may already
    // hold one side's changes and would undo them.
    std::optional<std::vector<std::uint8_t>> base;
    std::string baseName;
    // Both times are read before MergeOne, whose write would give the month a new one.
    const auto monthAt = ChangedAt(monthPath), copyAt = ChangedAt(copyPath);
    for (const auto& [at, archive] : archives) {
      // With archives from 14:00, 12:00 and 10:00, a month changed at 13:00 and a copy changed at
      // 15:00, the first is passed over and the one from 12:00 is tried next.
      if (!monthAt || !copyAt || !Before(at, *monthAt) || !Before(at, *copyAt)) continue;
      tool::Result<backup::MonthBytes> months =
          backup::ReadArchiveMonths(archive, derive, [&](const std::string& n) { return n == copy->month; });
      if (!months.ok()) {
        std::printf("%s: not used as the base: %s\n", archive.c_str(), months.message().c_str());
        continue;
      }
      // An archive without this month is passed over silently. If no archive serves, base stays
      // empty and the merge is two-way.
      if (months.value().empty()) continue;
      base = std::move(months.value().begin()->second);
      baseName = archive;
      break;
    }
    // The month is both A and the target, so --prefer a keeps the month's text and --prefer b
    // takes the copy's.
    const Outcome outcome = MergeOne(options, monthPath, copyPath, monthPath, base, baseName);
    // The copy's text for a skipped slot was not taken over, so the copy stays and the exit status
    // is 1 although the merge itself succeeded.
    if (outcome.status != 0 || !outcome.whole) {
      if (outcome.status == 0) std::printf("%s: left in place, as slots of it were skipped\n", copyPath.c_str());
      status = 1;
      continue;
    }
    // The month already holds the merge here; a failed move changes the exit status but not the
    // month.
    if (tool::Status aside = PutAside(copyPath, backups + "/conflicts"); !aside.ok()) {
      Fail(aside.message());
      status = 1;
      continue;
    }
    std::printf("%s: moved into %s/conflicts\n", copyPath.c_str(), backups.c_str());
  }
  if (found == 0) std::printf("%s: no conflict copies\n", folder.c_str());
  return status;
}

int Merge(const MergeOptions& options) {
  // Wrong combinations of options are thrown as UsageError, which RunDefined in main.cpp turns
  // into the message, the usage and exit status 2.
  if (!options.prefer.empty() && options.interactive)
    throw tool::UsageError("--prefer and --interactive exclude each other");
  if (!backup::InitCrypto()) {
    Fail("libsodium cannot start");
    return 1;
  }
  if (!options.conflicts.empty()) {
    // B needs no test, because the parser fills A first and B cannot be given alone.
    if (!options.a.empty() || !options.into.empty() || options.inPlace || !options.base.empty())
      throw tool::UsageError("--conflicts FOLDER takes no months, --into, --in-place or --base");
    return MergeConflicts(options);
  }
  if (!options.backups.empty()) throw tool::UsageError("--backups goes with --conflicts");
  if (options.a.empty() || options.b.empty()) throw tool::UsageError("give the two months A and B");
  // Equal sides mean neither or both: with neither option it is false == false, with both true ==
  // true. Exactly one of them makes the sides differ and passes.
  if (options.inPlace == !options.into.empty()) throw tool::UsageError("give either --into C or --in-place");
  const std::string target = options.inPlace ? options.a : options.into;
  std::optional<std::vector<std::uint8_t>> base;
  if (!options.base.empty()) {
    backup::KeyFromPassphrase key(backup::PassphraseFrom(options.passphraseFd));
    std::string name;
    // The first of A, the target and B whose file name tells a month decides which one is taken
    // from an archive.
    for (const std::string& path : {options.a, target, options.b})
      if (name.empty()) name = tool::MonthOfCopy(path);
    // A base that is a plain month file needs no name, so a missing one matters for archives
    // alone.
    if (name.empty() && backup::LooksLikeArchive(options.base))
      throw tool::UsageError("no name of A, B or C tells which month to take from the archive");
    base = LoadBase(options.base, name, key.Derive());
    if (!base) return 1;
  }
  // The whole flag is dropped, as no copy is moved away in this form; a merge with skipped slots
  // therefore returns 0.
  return MergeOne(options, options.a, options.b, target, base, options.base).status;
}

std::function<int()> DefineMerge(CLI::App& app) {
  auto options = std::make_shared<MergeOptions>();
  // Neither month is marked as required, since the --conflicts form takes none; Merge checks for
  // them itself.
  app.add_option("A", options->a, "the month (its name tells which month it is)");
  app.add_option("B", options->b, "the other copy of it");
  app.add_option("--into", options->into, "write the merged month as C")->type_name("C");
  app.add_flag("--in-place", options->inPlace, "write the merged month into A");
  app.add_option("--base", options->base, "the month before the copies parted: a month file or a backup\narchive")
      ->type_name("X");
  app.add_option("--prefer", options->prefer, "settle conflicts with A's text, B's or the longer")
      ->type_name("a|b|longer")
      ->check(CLI::IsMember({"a", "b", "longer"}));
  app.add_flag("--interactive", options->interactive, "ask for each conflict on the terminal");
  app.add_option("--conflicts", options->conflicts, "merge every conflict copy in FOLDER into its month")
      ->type_name("FOLDER");
  app.add_option("--backups", options->backups, "with --conflicts: the backup folder (archives, conflicts/)")
      ->type_name("DIR");
  backup::AddPassphraseFd(app, options->passphraseFd);
  app.footer(kDetails);
  return [options] { return Merge(*options); };
}

// The usage is given by hand because the command has two forms; make_usage in main.cpp would build
// a single line from the options, with no sign of which ones exclude each other.
const tool::Registration kRegistration(
    "merge", "merge two copies of a month, or the conflict copies of a folder", DefineMerge,
    "usage: logbook-tool merge A B (--into C | --in-place) [--base X] [--prefer a|b|longer | --interactive]\n"
    "       logbook-tool merge --conflicts FOLDER [--backups DIR] [--prefer a|b|longer | --interactive]\n");

}  // namespace
