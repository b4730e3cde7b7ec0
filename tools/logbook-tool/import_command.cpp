// logbook-tool import: entries from CSV or JSON into month files, made or changed as
// the log book itself would leave them.

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.h"
#include "gfx/charset.h"
#include "import_reader.h"
#include "month_data.h"
#include "platform/dos_names.h"

namespace {

// Patches copies of the months in memory and commits them to disk once the whole input has passed.
// DefineImport binds the options, and Import then works in two phases. The first parses the input,
// opens and locks the months it names and changes their bytes, gathering problems in the importer;
// the second begins if there are no problems and commits the months that changed. A MonthWork
// carries a month's bytes, lock and flags from one phase to the other. New checks belong in the
// first phase, because after the first CommitMonth a refusal comes too late to leave the folder
// untouched.
constexpr char kDetails[] =
    "Puts the entries of a CSV or JSON file, as `logbook-tool export` writes them, into\n"
    "the month files of DIR (default: the current directory). A month that has no file\n"
    "yet gets a new one, as the log book makes it: one empty 1310-byte record per day.\n"
    "\n"
    "CSV: a header row naming the columns; file, day, slot and text are needed, date and\n"
    "date_be are checked against file and day when present, other columns are ignored.\n"
    "A row whose slot is empty only makes sure the month file exists.\n"
    "JSON: objects {\"file\":..., \"day\":..., \"entries\":[{\"slot\":..., \"text\":...}]},\n"
    "one per line (NDJSON), or in an array.\n"
    "\n"
    "Without FILE, or with -, the entries are read from standard input, CSV or JSON by\n"
    "their first character, so that `export --format json | import - --into DIR` works.\n"
    "\n"
    "Nothing is written when anything is wrong; every problem is reported with its line:\n"
    "a text that is not valid UTF-8, that has a character the log book's code cannot hold,\n"
    "that takes more than 130 bytes in that code, or that is wider than the 68 cells the\n"
    "day page shows (the most day entry lets one type; marks above and below a letter take\n"
    "no cell); a day or slot the month does not have; a month file that is damaged, is\n"
    "not a regular file or is a symbolic link; an entry that already holds a different\n"
    "text (give --overwrite to replace such entries, an empty text then clears one).\n"
    "\n"
    "Each month file is replaced in one step: a complete copy is written beside it under\n"
    "a name of its own, flushed to the disk and renamed over it. While it does that it\n"
    "holds the month's lock; when the log book has a day of that month open (or another\n"
    "logbook-tool is writing it) import says so and writes nothing.\n"
    "\n"
    "Exit status: 0 when everything was imported, 1 when nothing was because of a problem\n"
    "in the input or the month files, 2 for wrong arguments.\n";

// The file of a month in `dir`: the one already there under any case, as DOS would
// find it, or the program's upper-case name.
std::string MonthPath(const std::string& dir, const std::string& canonical) {
  // The name comes back as it is spelled in the folder, so an existing file keeps its spelling and
  // no second file differing by case appears beside it.
  const std::string found = platform::dos_names::FindEntryIn(dir, canonical).value_or(canonical);
  return dir == "." ? found : dir + "/" + found;
}

// Held in Import's map until Import returns, so the months opened first stay locked while later
// ones are still being checked.
struct MonthWork {
  tool::MonthToWrite month;  // locked from reading the month until its replacement is in place
  // Set for a new file as well as for a changed entry, so a month named just by a row without a
  // slot is still created.
  bool changed = false;
  int entries = 0;  // entries written
  // False when the month could not be opened or has a wrong size; later assignments to it are then
  // skipped, and the problem is reported once.
  bool usable = true;
};

// All of standard input, up to `limit` bytes: a pipe tells no size beforehand, so the
// bound is kept while reading. Like a file, it is read whole before anything is checked.
tool::FileBytes ReadStandardInput(std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, block, sizeof block);
    // A signal can interrupt read before data has come, which is no failure of the input.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return tool::Failure{std::strerror(errno)};
    if (n == 0) return bytes;
    // Tested before the block is added, so bytes stays within limit, and exactly limit bytes still
    // pass. With a limit of 100000, a block of 65536 is kept, and a second one of 34465 makes
    // 100001 and is refused.
    if (bytes.size() + static_cast<std::size_t>(n) > limit)
      return tool::Failure{"more than " + std::to_string(limit) + " bytes long", true};
    bytes.insert(bytes.end(), block, block + n);
  }
}

constexpr char kStandardInput[] = "standard input";

struct ImportOptions {
  std::string source = "-";
  std::string dir = ".";
  bool overwrite = false;
};

int Import(const ImportOptions& options) {
  const std::string& source = options.source;
  const std::string& dir = options.dir;
  const bool overwrite = options.overwrite;
  struct stat dirStat {};
  // Checked first, so that a mistyped folder is reported before standard input is waited for.
  if (stat(dir.c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode)) {
    std::fprintf(stderr, "logbook-tool import: %s is not a directory\n", dir.c_str());
    return 1;
  }
  const bool piped = source == "-" || source == "/dev/stdin";
  const std::string name = piped ? kStandardInput : source;
  tool::FileBytes input = piped ? ReadStandardInput(tool::kDefaultReadLimit) : tool::ReadWholeFile(source);
  if (!input.ok()) {
    std::fprintf(stderr, "logbook-tool import: %s%s: %s\n", input.failure().refused ? "not a CSV or JSON file: " : "",
                 name.c_str(), input.message().c_str());
    return 1;
  }
  const std::string_view text(reinterpret_cast<const char*>(input.value().data()), input.value().size());

  tool::Importer importer(name);
  // Piped input passes an empty path, which leaves the choice to the first character of the text.
  if (tool::IsJsonInput(piped ? "" : source, text))
    tool::ReadImportJson(text, importer);
  else
    tool::ReadImportCsv(text, importer);

  std::map<std::string, MonthWork> months;  // by canonical name
  // The pointers lead into importer.assignments(), so nothing may be added to that list while the
  // loop runs; Error appends to a different one.
  std::map<std::tuple<std::string, int, int>, const tool::Assignment*> seen;
  for (const tool::Assignment& a : importer.assignments()) {
    // The first assignment to a month opens it; later ones find the same MonthWork and build on
    // the bytes already changed.
    auto [it, isNew] = months.try_emplace(a.month.canonical);
    MonthWork& work = it->second;
    if (isNew) {
      work.month.path = MonthPath(dir, a.month.canonical);
      const tool::Status opened = tool::OpenMonthToWrite(work.month);
      // A busy month ends the run at once, while other problems are gathered so that one run
      // reports them together.
      if (!opened.ok() && work.month.lock.busy()) {
        std::fprintf(stderr,
                     "logbook-tool import: %s is in use: the log book (or another logbook-tool) is writing it; "
                     "nothing was written\n",
                     work.month.path.c_str());
        return 1;
      }
      if (!opened.ok()) {
        importer.Error(a.line, opened.message());
        work.usable = false;
      } else if (!work.month.exists) {
        // A month of 30 days starts as 30 * 1310 = 39300 zero bytes.
        work.month.bytes.assign(static_cast<std::size_t>(a.month.days) * monthlog::kDayRecordBytes, 0);
        work.changed = true;
      } else if (work.month.bytes.size() % monthlog::kDayRecordBytes != 0 ||
                 work.month.bytes.size() / monthlog::kDayRecordBytes < static_cast<std::size_t>(a.month.days)) {
        // Both tests are needed: 1311 bytes are no whole number of records, and 28 whole records
        // are too few for a month of 30 days. Once they pass, the record of a day within the month
        // lies inside the bytes.
        importer.Error(a.line, work.month.path + " is damaged (" + std::to_string(work.month.bytes.size()) +
                                   " bytes); see logbook-tool check");
        work.usable = false;
      }
    }
    if (!work.usable || a.slot == 0) continue;

    // A slot given twice with the same bytes is taken once. Different bytes are an error, since
    // otherwise the order of the lines would decide which text stays.
    auto key = std::make_tuple(a.month.canonical, a.day, a.slot);
    if (auto earlier = seen.find(key); earlier != seen.end()) {
      if (earlier->second->code != a.code)
        importer.Error(a.line, "day " + std::to_string(a.day) + ", " + tool::SlotRange(a.slot) + " of " +
                                   a.month.canonical + " was already given another text on line " +
                                   std::to_string(earlier->second->line));
      continue;
    }
    seen.emplace(key, &a);
    const auto dayIndex = static_cast<std::size_t>(a.day - 1);
    // Day 3 starts at 2 * 1310 = 2620. The bytes are read through a const span, so a change to
    // stored reaches the month only through PutDayRecord below.
    monthlog::LookedDay day = monthlog::ReadDay(std::span<const std::uint8_t>(work.month.bytes)
                                                    .subspan(dayIndex * monthlog::kDayRecordBytes)
                                                    .first<monthlog::kDayRecordBytes>());
    monthlog::SlotEntry& stored = day.record.slots[static_cast<std::size_t>(a.slot - 1)];
    const auto current = stored.view();
    // What reads the same is the same entry, whichever order its marks were typed in.
    if (gfx::WrittenOrder(current) == gfx::WrittenOrder(a.code)) continue;
    // An empty new text comes through this test too, so clearing an entry also needs --overwrite.
    if (!current.empty() && !overwrite) {
      importer.Error(a.line, "day " + std::to_string(a.day) + ", " + tool::SlotRange(a.slot) + " of " +
                                 work.month.path + " already holds \"" + gfx::DecodeToUtf8(current) +
                                 "\"; give --overwrite to replace it");
      continue;
    }
    stored = monthlog::SlotEntry(a.code);
    monthlog::PutDayRecord(work.month.bytes, a.day - 1, day.record);
    work.changed = true;
    ++work.entries;
  }

  // Up to here the entries were changed in memory alone, so returning leaves the month files as
  // they were.
  if (!importer.errors().empty()) {
    for (const std::string& error : importer.errors()) std::fprintf(stderr, "logbook-tool import: %s\n", error.c_str());
    std::fprintf(stderr, "logbook-tool import: nothing was written\n");
    return 1;
  }
  int status = 0;
  // Leftovers of an import that was killed go; this run's temporaries are known as its own.
  tool::TemporaryRun run;
  // When the entries all match what is stored, the run succeeds without preparing any temporaries.
  const bool writes = std::any_of(months.begin(), months.end(), [](const auto& month) { return month.second.changed; });
  if (tool::Status begun = writes ? run.Begin(dir) : tool::Status{}; !begun.ok()) {
    std::fprintf(stderr, "logbook-tool import: %s; nothing was written\n", begun.message().c_str());
    return 1;
  }
  for (auto& [name, work] : months) {
    if (!work.changed) continue;
    // A month that cannot be committed does not stop the rest: those already committed stay, the
    // remaining ones are still tried, and the exit status becomes 1.
    const tool::Status written = tool::CommitMonth(work.month, work.month.bytes, run);
    if (!written.ok()) {
      std::fprintf(stderr, "logbook-tool import: %s\n", written.message().c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s, %d %s written\n", work.month.path.c_str(), work.month.exists ? "updated" : "created",
                work.entries, work.entries == 1 ? "entry" : "entries");
  }
  return status;
}

std::function<int()> DefineImport(CLI::App& app) {
  // Shared with the returned function, because the parser fills the fields after DefineImport has
  // returned.
  auto options = std::make_shared<ImportOptions>();
  app.add_option("FILE.csv|FILE.json", options->source,
                 "the entries, as export writes them (- or none: standard input)");
  app.add_option("--into", options->dir, "the folder of the month files (default: the current one)")->type_name("DIR");
  app.add_flag("--overwrite", options->overwrite, "replace entries that hold another text");
  app.footer(kDetails);
  return [options] { return Import(*options); };
}

const tool::Registration kRegistration("import", "put entries from CSV or JSON into month files", DefineImport);

}  // namespace
