// logbook-tool import: entries from CSV or JSON into month files, made or changed as
// the log book itself would leave them.

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "command.h"
#include "gfx/charset.h"
#include "month_data.h"
#include "platform/dos_names.h"

namespace {

constexpr char kUsage[] =
    "usage: logbook-tool import FILE.csv|FILE.json [--into DIR] [--overwrite]\n"
    "\n"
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
    "Nothing is written when anything is wrong; every problem is reported with its line:\n"
    "a text with a character the log book's code cannot hold, or longer than 130 bytes in\n"
    "that code; a day or slot the month does not have; a month file that is damaged; an\n"
    "entry that already holds a different text (give --overwrite to replace such entries,\n"
    "an empty text then clears one). Each month file is replaced in one step: a complete\n"
    "copy is written beside it, flushed to the disk and renamed over it.\n"
    "\n"
    "Exit status: 0 when everything was imported, 1 when nothing was because of a problem\n"
    "in the input or the month files, 2 for wrong arguments.\n";

// One entry to put in place, or with no slot a month file that must exist.
struct Assignment {
  int line = 0;
  tool::MonthName month;
  int day = 0;
  int slot = 0;  // 0: none
  std::vector<std::uint8_t> code;
};

class Importer {
 public:
  explicit Importer(std::string source) : source_(std::move(source)) {}

  // Line 0: the message names its own place.
  void Error(int line, const std::string& message) {
    errors_.emplace_back(line, source_ + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + message);
  }
  // In the order of the input.
  std::vector<std::string> errors() const {
    std::vector<std::pair<int, std::string>> sorted = errors_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [line, message] : sorted) out.push_back(message);
    return out;
  }
  std::vector<Assignment>& assignments() { return assignments_; }

  // Checks one entry's fields and keeps it.
  bool Add(int line, const std::string& file, std::optional<long> day, std::optional<long> slot, const std::string* text,
           const std::string* date = nullptr, const std::string* dateBE = nullptr) {
    std::optional<tool::MonthName> month = tool::ParseMonthName(file);
    if (!month) return Fail(line, "'" + file + "' is not a month file name (such as JAN1995.DTA)");
    if (!day || *day < 1 || *day > month->days)
      return Fail(line, "the day must be a number from 1 to " + std::to_string(month->days) + " for " + month->canonical);
    if (date && !date->empty() && *date != tool::IsoDate(month->year, month->month, static_cast<int>(*day)))
      return Fail(line, "the date " + *date + " is not day " + std::to_string(*day) + " of " + month->canonical);
    if (dateBE && !dateBE->empty() &&
        *dateBE != tool::IsoDate(month->year + monthlog::kEraOffset, month->month, static_cast<int>(*day)))
      return Fail(line, "the date " + *dateBE + " (BE) is not day " + std::to_string(*day) + " of " + month->canonical);
    Assignment assignment{line, *month, static_cast<int>(*day), 0, {}};
    if (slot) {
      if (*slot < 1 || *slot > monthlog::kSlotCount) return Fail(line, "the slot must be a number from 1 to 10");
      assignment.slot = static_cast<int>(*slot);
      tool::Encoded encoded = tool::EncodeText(text ? *text : "");
      if (!encoded.error.empty()) return Fail(line, encoded.error);
      assignment.code = std::move(encoded.code);
    }
    assignments_.push_back(std::move(assignment));
    return true;
  }

 private:
  bool Fail(int line, const std::string& message) {
    Error(line, message);
    return false;
  }

  std::string source_;
  std::vector<std::pair<int, std::string>> errors_;
  std::vector<Assignment> assignments_;
};

std::optional<long> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(text);
}

void ReadCsv(std::string_view text, Importer& importer) {
  tool::CsvTable table = tool::ParseCsv(text);
  if (!table.error.empty()) {
    importer.Error(0, table.error);
    return;
  }
  if (table.records.empty()) return;
  const std::vector<std::string>& header = table.records[0].fields;
  auto column = [&](const char* name) -> std::optional<std::size_t> {
    auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? std::nullopt : std::optional<std::size_t>(it - header.begin());
  };
  const auto file = column("file"), day = column("day"), slot = column("slot"), text_ = column("text");
  const auto date = column("date"), dateBE = column("date_be");
  if (!file || !day || !slot || !text_) {
    importer.Error(table.records[0].line, "the header row must name the columns file, day, slot and text");
    return;
  }
  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const tool::CsvRecord& record = table.records[r];
    if (record.fields.size() != header.size()) {
      importer.Error(record.line, std::to_string(record.fields.size()) + " fields where the header has " +
                                      std::to_string(header.size()));
      continue;
    }
    const std::string& slotText = record.fields[*slot];
    std::optional<long> slotNumber = WholeNumber(slotText);
    if (!slotText.empty() && !slotNumber) slotNumber = -1;
    importer.Add(record.line, record.fields[*file], WholeNumber(record.fields[*day]), slotNumber,
                 &record.fields[*text_], date ? &record.fields[*date] : nullptr,
                 dateBE ? &record.fields[*dateBE] : nullptr);
  }
}

std::optional<long> JsonWhole(const tool::JsonValue* value) {
  const double* number = value ? std::get_if<double>(&value->value) : nullptr;
  if (!number || std::floor(*number) != *number || std::fabs(*number) > 1e6) return std::nullopt;
  return static_cast<long>(*number);
}
const std::string* JsonText(const tool::JsonValue* value) {
  return value ? std::get_if<std::string>(&value->value) : nullptr;
}

void ReadJsonDay(const tool::JsonValue& day, Importer& importer) {
  if (!std::holds_alternative<tool::JsonObject>(day.value))
    return importer.Error(day.line, "each day must be a JSON object");
  const std::string* file = JsonText(day.Find("file"));
  if (!file) return importer.Error(day.line, "the day has no \"file\"");
  const std::optional<long> dayNumber = JsonWhole(day.Find("day"));
  const tool::JsonValue* entries = day.Find("entries");
  const auto* list = entries ? std::get_if<tool::JsonArray>(&entries->value) : nullptr;
  if (entries && !list) return importer.Error(entries->line, "\"entries\" must be an array");
  const std::string* date = JsonText(day.Find("date"));
  const std::string* dateBE = JsonText(day.Find("date_be"));
  if (!importer.Add(day.line, *file, dayNumber, std::nullopt, nullptr, date, dateBE) || !list) return;
  for (const tool::JsonValue& entry : *list) {
    const std::string* text = JsonText(entry.Find("text"));
    if (!text) {
      importer.Error(entry.line, "each entry needs a \"slot\" and a \"text\"");
      continue;
    }
    std::optional<long> slot = JsonWhole(entry.Find("slot"));
    importer.Add(entry.line, *file, dayNumber, slot ? slot : std::optional<long>(-1), text);
  }
}

void ReadJson(std::string_view text, Importer& importer) {
  tool::JsonDocument document = tool::ParseJsonSequence(text);
  if (!document.error.empty()) return importer.Error(0, document.error);
  for (const tool::JsonValue& value : document.values) {
    if (const auto* array = std::get_if<tool::JsonArray>(&value.value)) {
      for (const tool::JsonValue& day : *array) ReadJsonDay(day, importer);
    } else {
      ReadJsonDay(value, importer);
    }
  }
}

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
};

int RunImport(const std::vector<std::string>& args) {
  tool::Arguments parsed = tool::ParseArguments(args, {"--help", "-h", "--overwrite"}, {"--into"});
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parsed.error.empty() && parsed.operands.size() != 1) parsed.error = "give one CSV or JSON file";
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "logbook-tool import: %s\n\n%s", parsed.error.c_str(), kUsage);
    return 2;
  }
  const std::string& source = parsed.operands[0];
  const std::string dir = parsed.Has("--into") ? parsed.options["--into"] : ".";
  const bool overwrite = parsed.Has("--overwrite");
  struct stat dirStat {};
  if (stat(dir.c_str(), &dirStat) != 0 || !S_ISDIR(dirStat.st_mode)) {
    std::fprintf(stderr, "logbook-tool import: %s is not a directory\n", dir.c_str());
    return 1;
  }
  tool::FileBytes input = tool::ReadWholeFile(source);
  if (!input.error.empty()) {
    std::fprintf(stderr, "logbook-tool import: %s: %s\n", source.c_str(), input.error.c_str());
    return 1;
  }
  const std::string_view text(reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size());

  Importer importer(source);
  const std::size_t dot = source.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : source.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  const bool json = extension == "json" || extension == "ndjson" || extension == "jsonl" ||
                    (extension != "csv" && first != std::string_view::npos && (text[first] == '{' || text[first] == '['));
  if (json) ReadJson(text, importer);
  else ReadCsv(text, importer);

  std::map<std::string, MonthWork> months;  // by canonical name
  std::map<std::tuple<std::string, int, int>, const Assignment*> seen;
  for (const Assignment& a : importer.assignments()) {
    auto [it, isNew] = months.try_emplace(a.month.canonical);
    MonthWork& work = it->second;
    if (isNew) {
      work.path = MonthPath(dir, a.month.canonical);
      struct stat st {};
      work.exists = stat(work.path.c_str(), &st) == 0;
      if (work.exists) {
        tool::FileBytes file = tool::ReadWholeFile(work.path);
        if (!file.error.empty()) {
          importer.Error(a.line, work.path + ": " + file.error);
          work.usable = false;
        } else if (file.bytes.size() % monthlog::kDayRecordBytes != 0 ||
                   file.bytes.size() / monthlog::kDayRecordBytes < static_cast<std::size_t>(a.month.days)) {
          importer.Error(a.line, work.path + " is damaged (" + std::to_string(file.bytes.size()) +
                                     " bytes); see logbook-tool check");
          work.usable = false;
        }
        work.bytes = std::move(file.bytes);
      } else {
        work.bytes.assign(static_cast<std::size_t>(a.month.days) * monthlog::kDayRecordBytes, 0);
        work.changed = true;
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
    const auto current = tool::EntryText(work.bytes, a.day, a.slot);
    if (std::ranges::equal(current, a.code)) continue;
    if (!current.empty() && !overwrite) {
      importer.Error(a.line, "day " + std::to_string(a.day) + ", " + tool::SlotRange(a.slot) + " of " + work.path +
                                 " already holds \"" + gfx::DecodeToUtf8(current) +
                                 "\"; give --overwrite to replace it");
      continue;
    }
    const std::size_t offset = static_cast<std::size_t>(a.day - 1) * monthlog::kDayRecordBytes +
                               static_cast<std::size_t>(a.slot - 1) * sizeof(monthlog::SlotEntry);
    monthlog::SlotEntry entry(a.code);
    std::memcpy(work.bytes.data() + offset, &entry, sizeof entry);
    work.changed = true;
    ++work.entries;
  }

  if (!importer.errors().empty()) {
    for (const std::string& error : importer.errors()) std::fprintf(stderr, "logbook-tool import: %s\n", error.c_str());
    std::fprintf(stderr, "logbook-tool import: nothing was written\n");
    return 1;
  }
  int status = 0;
  for (auto& [name, work] : months) {
    if (!work.changed) continue;
    if (std::optional<std::string> failure = tool::WriteFileAtomically(work.path, work.bytes)) {
      std::fprintf(stderr, "logbook-tool import: %s\n", failure->c_str());
      status = 1;
      continue;
    }
    std::printf("%s: %s, %d %s written\n", work.path.c_str(), work.exists ? "updated" : "created", work.entries,
                work.entries == 1 ? "entry" : "entries");
  }
  return status;
}

const tool::Registration kRegistration({"import", "put entries from CSV or JSON into month files", RunImport});

}  // namespace
