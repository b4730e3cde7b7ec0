// logbook-tool check: what is wrong with month files.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.h"
#include "gfx/charset.h"
#include "month_data.h"
#include "month_merge.h"
#include "monthlog/month_journal.h"
#include "platform/posix_io.h"

namespace {

// DefineCheck hangs this text under the command's --help. Its sizes (31 records, 1310 bytes,
// length 130) are typed out here, so a change to the constants in monthlog has to be carried over
// by hand.
constexpr char kDetails[] =
    "Reports, one line each on standard output, what is wrong with month files:\n"
    "  - an entry that is no month file at all: a directory, a FIFO, a device, a file\n"
    "    larger than the largest month (31 records); it is not read;\n"
    "  - a name that is not a month file name (JAN1995.DTA: month code, four-digit year\n"
    "    from 1000, .DTA);\n"
    "  - a size that is not a whole number of 1310-byte day records;\n"
    "  - a number of records other than the days of the month;\n"
    "  - an entry whose length byte is above 130;\n"
    "  - bytes in an entry's text that have no glyph;\n"
    "  - a journal beside the month (JAN1995.JNL): a write-back of a day that did not\n"
    "    end. Readers take the day from it; the next writer (day entry, import, merge,\n"
    "    restore) completes it, or keeps its entries aside when it does not fit the\n"
    "    day the file holds. The month is not written here.\n"
    "Prints \"FILE: ok\" for a file with none of these.\n"
    "\n"
    "A FOLDER stands for its month files, and for the conflict copies beside them: each\n"
    "copy a synchronising service kept when two machines changed a month before they met\n"
    "(Syncthing's JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA, Nextcloud's\n"
    "JAN2026 (conflicted copy 2026-01-05 120000).DTA, Dropbox's JAN2026 (Desk's conflicted\n"
    "copy 2026-01-05).DTA, a numbered JAN2026 (1).DTA) is named with its month; logbook-tool\n"
    "merge --conflicts FOLDER merges them.\n"
    "\n"
    "Exit status: 0 when every file is sound, 1 when anything is wrong or a file cannot\n"
    "be read, 2 for wrong arguments.\n";

// The first few codes with their positions (from 1) in the text.
std::string Codes(const std::vector<std::pair<std::size_t, std::uint8_t>>& bad) {
  // Keeps the line short for an entry full of bad bytes. With ten of them, eight are listed and ",
  // ..." stands for the other two; the caller gives the full count in front.
  constexpr std::size_t kShown = 8;
  std::string out;
  for (std::size_t i = 0; i < bad.size() && i < kShown; ++i)
    out += (i ? ", " : "") + std::to_string(bad[i].second) + " at " + std::to_string(bad[i].first + 1);
  if (bad.size() > kShown) out += ", ...";
  return out;
}

// Tells of a write-back still pending beside the month, in one line at most, and changes nothing
// on disk. `report` is CheckFile's own, so calling it also marks the file as not sound; without a
// pending journal the verdict stays as it was.
void ReportJournal(const std::string& path, const std::vector<std::uint8_t>& bytes,
                   const std::function<void(const std::string&)>& report) {
  const std::string monthName = tool::BaseName(path);
  const std::optional<std::vector<std::uint8_t>> journalBytes =
      monthlog::PendingJournal(tool::FolderOf(path), monthName);
  if (!journalBytes) return;
  const std::string journal = "a journal, " + monthlog::JournalNameOf(monthName) + ", ";
  const std::optional<monthlog::Journal> read = monthlog::ReadJournal(*journalBytes);
  // A journal that cannot be read names no day, so nothing after this could be worked out from it.
  if (!read) {
    report(journal + "that is not whole: a write-back cut off before it touched the month; the next writer removes it");
    return;
  }
  // dayIndex counts from 0 and people count from 1: index 4 is "day 5", whose record starts at 4 *
  // 1310 = 5240.
  const std::string day = "day " + std::to_string(read->dayIndex + 1);
  const std::size_t at = static_cast<std::size_t>(read->dayIndex) * monthlog::kDayRecordBytes;
  // Stays Foreign when the month file is too short to hold the journal's day. The size test below
  // must come before FitOf, because taking a span past the end of `bytes` is undefined.
  monthlog::JournalFit fit = monthlog::JournalFit::Foreign;
  if (bytes.size() >= at + monthlog::kDayRecordBytes)
    fit = monthlog::FitOf(*read, monthName, std::span(bytes).subspan(at).first<monthlog::kDayRecordBytes>());
  switch (fit) {
    case monthlog::JournalFit::Done:
      report(journal + "of " + day + ", whose record the month already holds; the next writer removes it");
      break;
    case monthlog::JournalFit::Replay:
      report(journal + "of " + day + ": its write-back did not end; readers take the day from the journal, and " +
             "the next writer completes it");
      break;
    case monthlog::JournalFit::Foreign:
      report(journal + "of " + day + " that does not fit the day as the month holds it (written on another " +
             "machine?); it is not applied, and the next writer keeps its entries aside for import");
      break;
  }
}

// Checks one file; false when anything is wrong.
bool CheckFile(const std::string& path) {
  bool sound = true;
  // Every finding goes through here, so printing a line and losing the "ok" cannot come apart. One
  // file may give several lines.
  auto report = [&](const std::string& what) {
    std::printf("%s: %s\n", path.c_str(), what.c_str());
    sound = false;
  };
  // The limit is the size of the largest month, so an oversized file is turned down instead of
  // being loaded whole.
  tool::FileBytes file = tool::ReadWholeFile(path, monthlog::kLargestMonthBytes);
  // A refusal says something about the entry itself, so it is a finding on standard output. Other
  // read failures, below, are trouble and go to standard error. Both return false.
  if (!file.ok() && file.failure().refused) {
    report("not a month file: " + file.message());
    return false;
  }
  if (!file.ok()) {
    std::fprintf(stderr, "logbook-tool check: %s: %s\n", path.c_str(), file.message().c_str());
    return false;
  }
  const std::vector<std::uint8_t>& bytes = file.value();
  const std::size_t size = bytes.size();
  // Rounds down, so a cut-off last record is not counted. 40700 bytes give 31 records with 90
  // bytes over: the size is reported, while the day count of a 31-day month still agrees.
  const std::size_t records = size / monthlog::kDayRecordBytes;
  std::optional<tool::MonthName> name = tool::ParseMonthName(tool::BaseName(path));
  if (!name) report("the name is not a month file name (a month code, a four-digit year from 1000, .DTA: JAN1995.DTA)");
  if (size % monthlog::kDayRecordBytes != 0)
    report("the size, " + std::to_string(size) + " bytes, is not a whole number of 1310-byte day records (" +
           std::to_string(records) + " records and " + std::to_string(size % monthlog::kDayRecordBytes) + " bytes)");
  // Without a month in the name there is no number of days to hold the records against. The slots
  // below are checked either way.
  if (name && records != static_cast<std::size_t>(name->days))
    report(std::to_string(records) + " day records, but the month has " + std::to_string(name->days) + " days (" +
           std::to_string(name->days * monthlog::kDayRecordBytes) + " bytes)");

  // Only whole records are handed over; the bytes of a partial one at the end are not looked at.
  const std::vector<monthlog::LookedDay> days = monthlog::ReadDays(bytes, static_cast<int>(records));
  for (std::size_t record = 0; record < days.size(); ++record) {
    const int day = static_cast<int>(record) + 1;
    for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
      const std::string where =
          "day " + std::to_string(day) + ", slot " + std::to_string(slot) + " (" + tool::SlotRange(slot) + "): ";
      // Only a damaged slot's length byte is more than the record reader keeps.
      if (days[record].damagedSlots & (1u << (slot - 1))) {
        // Bit 0 stands for slot 1. The raw byte is fetched from the file: for day 5, slot 2 it
        // lies at 4 * 1310 plus the size of one SlotEntry.
        const std::size_t at =
            record * monthlog::kDayRecordBytes + static_cast<std::size_t>(slot - 1) * sizeof(monthlog::SlotEntry);
        report(where + "the length byte is " + std::to_string(bytes[at]) + ", above 130");
      }
      // Positions are kept from 0 here; Codes adds the 1 when it prints them.
      std::vector<std::pair<std::size_t, std::uint8_t>> bad;
      const auto text = days[record].record.slots[static_cast<std::size_t>(slot - 1)].view();
      for (std::size_t i = 0; i < text.size(); ++i)
        if (!gfx::HasGlyph(text[i])) bad.emplace_back(i, text[i]);
      if (!bad.empty())
        report(where + std::to_string(bad.size()) + (bad.size() == 1 ? " byte" : " bytes") +
               " with no glyph (code at position): " + Codes(bad));
    }
  }
  // Comes last but before the "ok", since a pending journal alone is enough to withhold it.
  ReportJournal(path, bytes, report);
  if (sound) std::printf("%s: ok\n", path.c_str());
  return sound;
}

// Checks the month files of a folder and names its conflict copies; false when
// anything is wrong or there are copies.
bool CheckFolder(const std::string& dir) {
  // errno is read straight after a failed listing, before another call can change it.
  const auto listed = platform::posix::ListFolder(dir);
  if (!listed) {
    std::fprintf(stderr, "logbook-tool check: %s: %s\n", dir.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<std::string> names;
  for (const auto& entry : *listed) names.push_back(entry.name);
  std::sort(names.begin(), names.end(), monthlog::ListedBefore);
  bool sound = true;
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    // Tested before the plain month name, so a copy is named as a copy. Names that are neither are
    // passed over without a word, and a folder with no month files counts as sound.
    if (const std::optional<tool::ConflictCopy> copy = tool::ConflictCopyOf(name)) {
      std::printf("%s: a conflict copy (%s) of %s; logbook-tool merge --conflicts %s merges it\n", path.c_str(),
                  copy->service.c_str(), copy->month.c_str(), dir.c_str());
      // The copy's own contents are not checked; being there is enough to make the result false.
      sound = false;
    } else if (tool::ParseMonthName(name)) {
      // CheckFile stands on the left of && so that it runs for every month, even after an earlier
      // one failed.
      sound = CheckFile(path) && sound;
    }
  }
  return sound;
}

std::function<int()> DefineCheck(CLI::App& app) {
  // CLI11 fills the vector during parsing, after this function has returned. The returned function
  // holds a share of it, which keeps it alive until the command runs.
  auto files = std::make_shared<std::vector<std::string>>();
  app.add_option("FILE.DTA|FOLDER", *files, "the month files, or folders of them")->required();
  app.footer(kDetails);
  return [files] {
    bool allSound = true;
    for (const std::string& path : *files) {
      struct stat info {};
      // A folder named as a month file is an odd entry where a month should be.
      const bool folder =
          stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && !tool::ParseMonthName(tool::BaseName(path));
      // When stat fails, `folder` is false and CheckFile tells why the path cannot be read. The
      // call comes first here too, so each argument is checked.
      allSound = (folder ? CheckFolder(path) : CheckFile(path)) && allSound;
    }
    return allSound ? 0 : 1;
  };
}

// Constructed during static initialisation, which is what puts the command on the list.
const tool::Registration kRegistration("check", "report what is wrong with month files", DefineCheck);

}  // namespace
