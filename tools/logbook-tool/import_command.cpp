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
  const std::string found = platform::dos_names::FindEntryIn(dir, canonical).value_or(canonical);
  return dir == "." ? found : dir + "/" + found;
}

struct MonthWork {
  std::string path;
  std::vector<std::uint8_t> bytes;
  bool exists = false;
  bool changed = false;
  int entries = 0;  // entries written
  bool usable = true;
  mode_t mode = 0;
  platform::FileLock lock;  // held from reading the month until its replacement is in place
};

// Finds out what stands at the month's name and, for a month file, takes its lock and
// reads it. After a failure the lock's busy() tells a month another program holds.
tool::Status OpenMonth(MonthWork& work) {
  struct stat st {};
  if (lstat(work.path.c_str(), &st) != 0) {
    if (errno != ENOENT) return tool::Failure{work.path + ": " + std::strerror(errno)};
    work.exists = false;
    return {};
  }
  work.exists = true;
  if (S_ISLNK(st.st_mode)) {
    // Replacing the link would part it from the file it points to; writing through it
    // is what no writer here does.
    struct stat target {};
    const std::string to = stat(work.path.c_str(), &target) == 0 ? " to " + tool::FileKind(target.st_mode) : "";
    return tool::Failure{work.path + " is a symbolic link" + to +
                         "; import writes no month through a link (import into the folder of the file it points to)"};
  }
  if (!S_ISREG(st.st_mode))
    return tool::Failure{"not a month file: " + work.path + " is " + tool::FileKind(st.st_mode)};
  if (tool::Status taken = tool::LockMonth(work.lock, work.path); !taken.ok()) return taken;
  tool::FileBytes file = tool::ReadOpenFile(work.lock.fd(), monthlog::kLargestMonthBytes);
  if (!file.ok())
    return tool::Failure{(file.failure().refused ? "not a month file: " + work.path + " is " : work.path + ": ") +
                         file.message()};
  struct stat locked {};
  if (fstat(work.lock.fd(), &locked) != 0) return tool::Failure{work.path + ": " + std::strerror(errno)};
  work.bytes = std::move(file.value());
  work.mode = locked.st_mode & 07777;
  return {};
}

// All of standard input, up to `limit` bytes: a pipe tells no size beforehand, so the
// bound is kept while reading. Like a file, it is read whole before anything is checked.
tool::FileBytes ReadStandardInput(std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t block[65536];
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return tool::Failure{std::strerror(errno)};
    if (n == 0) return bytes;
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
  if (tool::IsJsonInput(piped ? "" : source, text))
    tool::ReadImportJson(text, importer);
  else
    tool::ReadImportCsv(text, importer);

  std::map<std::string, MonthWork> months;  // by canonical name
  std::map<std::tuple<std::string, int, int>, const tool::Assignment*> seen;
  for (const tool::Assignment& a : importer.assignments()) {
    auto [it, isNew] = months.try_emplace(a.month.canonical);
    MonthWork& work = it->second;
    if (isNew) {
      work.path = MonthPath(dir, a.month.canonical);
      const tool::Status opened = OpenMonth(work);
      if (!opened.ok() && work.lock.busy()) {
        std::fprintf(stderr,
                     "logbook-tool import: %s is in use: the log book (or another logbook-tool) is writing it; "
                     "nothing was written\n",
                     work.path.c_str());
        return 1;
      }
      if (!opened.ok()) {
        importer.Error(a.line, opened.message());
        work.usable = false;
      } else if (!work.exists) {
        work.bytes.assign(static_cast<std::size_t>(a.month.days) * monthlog::kDayRecordBytes, 0);
        work.changed = true;
      } else if (work.bytes.size() % monthlog::kDayRecordBytes != 0 ||
                 work.bytes.size() / monthlog::kDayRecordBytes < static_cast<std::size_t>(a.month.days)) {
        importer.Error(a.line, work.path + " is damaged (" + std::to_string(work.bytes.size()) +
                                   " bytes); see logbook-tool check");
        work.usable = false;
      }
    }
    if (!work.usable || a.slot == 0) continue;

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
    monthlog::LookedDay day = monthlog::ReadDay(std::span<const std::uint8_t>(work.bytes)
                                                    .subspan(dayIndex * monthlog::kDayRecordBytes)
                                                    .first<monthlog::kDayRecordBytes>());
    monthlog::SlotEntry& stored = day.record.slots[static_cast<std::size_t>(a.slot - 1)];
    const auto current = stored.view();
    // What reads the same is the same entry, whichever order its marks were typed in.
    if (gfx::WrittenOrder(current) == gfx::WrittenOrder(a.code)) continue;
    if (!current.empty() && !overwrite) {
      importer.Error(a.line, "day " + std::to_string(a.day) + ", " + tool::SlotRange(a.slot) + " of " + work.path +
                                 " already holds \"" + gfx::DecodeToUtf8(current) +
                                 "\"; give --overwrite to replace it");
      continue;
    }
    stored = monthlog::SlotEntry(a.code);
    monthlog::PutDayRecord(work.bytes, a.day - 1, day.record);
    work.changed = true;
    ++work.entries;
  }

  if (!importer.errors().empty()) {
    for (const std::string& error : importer.errors()) std::fprintf(stderr, "logbook-tool import: %s\n", error.c_str());
    std::fprintf(stderr, "logbook-tool import: nothing was written\n");
    return 1;
  }
  int status = 0;
  // Leftovers of an import that was killed go; this run's temporaries are known as its own.
  tool::TemporaryRun run;
  const bool writes = std::any_of(months.begin(), months.end(), [](const auto& month) { return month.second.changed; });
  if (tool::Status begun = writes ? run.Begin(dir) : tool::Status{}; !begun.ok()) {
    std::fprintf(stderr, "logbook-tool import: %s; nothing was written\n", begun.message().c_str());
    return 1;
  }
  for (auto& [name, work] : months) {
    if (!work.changed) continue;
    tool::StagedFile staged;
    tool::Status written =
        staged.Stage(work.path, work.bytes, work.exists ? work.mode : tool::NewFileMode(), run.Tag());
    // Locked before it takes the name, so the name never stands for a month that is
    // open to another writer while import is at it.
    if (written.ok() && flock(staged.fd(), LOCK_EX | LOCK_NB) != 0)
      written = tool::Failure{std::string("cannot lock the new ") + work.path + ": " + std::strerror(errno)};
    // A month that was not there must not replace one that another program made meanwhile.
    if (written.ok()) written = staged.Commit(!work.exists);
    if (!written.ok()) {
      std::fprintf(stderr, "logbook-tool import: %s\n", written.message().c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s, %d %s written\n", work.path.c_str(), work.exists ? "updated" : "created", work.entries,
                work.entries == 1 ? "entry" : "entries");
  }
  return status;
}

std::function<int()> DefineImport(CLI::App& app) {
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
