// logbook-tool export: month files as text, Markdown, CSV, JSON or HTML in UTF-8.

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "document_command.h"
#include "gfx/charset.h"
#include "month_data.h"

namespace {

constexpr char kUsage[] =
    "usage: logbook-tool export FILE.DTA... [--format text|markdown|csv|json|html] [--all-days]\n"
    "\n"
    "Writes the entries of month files to standard output in UTF-8, day by day: the date\n"
    "(Common Era, ISO 8601, and Buddhist Era), the day of the month, each slot's times\n"
    "(06.00-07.59 ... 24.00-05.59) and its entry. Days without entries are left out unless\n"
    "--all-days is given.\n"
    "\n"
    "Formats:\n"
    "  text      (the default) a line per day, then a line per entry\n"
    "  markdown  a heading per month file, a heading and a table per day\n"
    "  csv       RFC 4180, a header row, one row per entry:\n"
    "            file,date,date_be,day,slot,from,to,text\n"
    "            (with --all-days an empty day is one row with slot, from, to and text empty)\n"
    "  json      NDJSON: one object per line and day:\n"
    "            {\"file\":\"JAN1995.DTA\",\"date\":\"1995-01-07\",\"date_be\":\"2538-01-07\",\"day\":7,\n"
    "             \"entries\":[{\"slot\":1,\"from\":\"06.00\",\"to\":\"07.59\",\"text\":\"...\"}]}\n"
    "\n"
    "  html      one self-contained page in Thai type, as `logbook-tool print` lays out a\n"
    "            document: a heading per day (weekday, Buddhist-era date), its ten slots;\n"
    "            it carries a print style sheet (A4, page numbers)\n"
    "\n"
    "CSV and JSON are what `logbook-tool import` reads back.\n"
    "\n"
    "Exit status: 0 when every file was exported whole; 1 when a file could not be read\n"
    "or was damaged, or an entry held codes that have no character (they are written as\n"
    "U+FFFD); 2 for wrong arguments.\n";

enum class Format { Text, Markdown, Csv, Json };

struct Slot {
  int number = 0;
  std::string text;
};

std::string MarkdownCell(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\|*_`[]<>#").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

class Exporter {
 public:
  explicit Exporter(Format format) : format_(format) {}

  void Begin() {
    if (format_ == Format::Csv) Put("file,date,date_be,day,slot,from,to,text\r\n");
  }
  void BeginFile(const std::string& name) {
    if (format_ == Format::Markdown) Put((firstFile_ ? "# " : "\n# ") + MarkdownCell(name) + "\n");
    firstFile_ = false;
  }
  void Day(const std::string& file, const tool::MonthName& month, int day, const std::vector<Slot>& slots) {
    const std::string date = tool::IsoDate(month.year, month.month, day);
    const std::string dateBE = tool::IsoDate(month.year + monthlog::kEraOffset, month.month, day);
    switch (format_) {
      case Format::Text:
        Put(file + " day " + std::to_string(day) + ": " + date + " (BE " + dateBE + ")\n");
        for (const Slot& slot : slots) Put("  " + tool::SlotRange(slot.number) + "  " + slot.text + "\n");
        break;
      case Format::Markdown:
        Put("\n## " + date + " (BE " + dateBE + "), day " + std::to_string(day) + "\n\n");
        if (slots.empty()) {
          Put("No entries.\n");
          break;
        }
        Put("| Time | Entry |\n| --- | --- |\n");
        for (const Slot& slot : slots) Put("| " + tool::SlotRange(slot.number) + " | " + MarkdownCell(slot.text) + " |\n");
        break;
      case Format::Csv: {
        const std::string head = tool::CsvField(file) + "," + date + "," + dateBE + "," + std::to_string(day) + ",";
        if (slots.empty()) Put(head + ",,,\r\n");
        for (const Slot& slot : slots)
          Put(head + std::to_string(slot.number) + "," + tool::SlotFrom(slot.number) + "," + tool::SlotTo(slot.number) +
              "," + tool::CsvField(slot.text) + "\r\n");
        break;
      }
      case Format::Json: {
        std::string line = "{\"file\":" + tool::JsonString(file) + ",\"date\":\"" + date + "\",\"date_be\":\"" + dateBE +
                           "\",\"day\":" + std::to_string(day) + ",\"entries\":[";
        for (std::size_t i = 0; i < slots.size(); ++i) {
          const Slot& slot = slots[i];
          line += (i ? ",{\"slot\":" : "{\"slot\":") + std::to_string(slot.number) + ",\"from\":\"" +
                  tool::SlotFrom(slot.number) + "\",\"to\":\"" + tool::SlotTo(slot.number) +
                  "\",\"text\":" + tool::JsonString(slot.text) + "}";
        }
        Put(line + "]}\n");
        break;
      }
    }
  }

 private:
  static void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

  Format format_;
  bool firstFile_ = true;
};

int RunExport(const std::vector<std::string>& args) {
  tool::Arguments parsed = tool::ParseArguments(args, {"--help", "-h", "--all-days"}, {"--format"});
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Format format = Format::Text;
  bool html = false;
  if (parsed.error.empty() && parsed.Has("--format")) {
    const std::string& name = parsed.options["--format"];
    if (name == "text") format = Format::Text;
    else if (name == "markdown" || name == "md") format = Format::Markdown;
    else if (name == "csv") format = Format::Csv;
    else if (name == "json") format = Format::Json;
    else if (name == "html") html = true;
    else parsed.error = "unknown format '" + name + "' (text, markdown, csv, json or html)";
  }
  if (parsed.error.empty() && parsed.operands.empty()) parsed.error = "no month file given";
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "logbook-tool export: %s\n\n%s", parsed.error.c_str(), kUsage);
    return 2;
  }
  const bool allDays = parsed.Has("--all-days");
  if (html) return tool::RunHtmlExport(parsed.operands, allDays);

  int status = 0;
  Exporter exporter(format);
  exporter.Begin();
  for (const std::string& path : parsed.operands) {
    tool::LoadedMonth month = tool::LoadMonthFile(path);
    if (!month.error.empty()) {
      std::fprintf(stderr, "logbook-tool export: %s: %s\n", path.c_str(), month.error.c_str());
      status = 1;
      continue;
    }
    for (const std::string& warning : month.warnings) {
      std::fprintf(stderr, "logbook-tool export: %s: %s\n", path.c_str(), warning.c_str());
      status = 1;
    }
    const std::string name = tool::BaseName(path);
    exporter.BeginFile(name);
    for (int day = 1; day <= month.days; ++day) {
      std::vector<Slot> slots;
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const auto text = tool::EntryText(month.bytes, day, slot);
        if (text.empty()) continue;
        std::string lost;
        for (std::uint8_t code : text)
          if (!gfx::UnicodeForCode(code)) lost += (lost.empty() ? "" : ", ") + std::to_string(code);
        if (!lost.empty()) {
          std::fprintf(stderr, "logbook-tool export: %s: day %d, %s: codes with no character, written as U+FFFD: %s\n",
                       path.c_str(), day, tool::SlotRange(slot).c_str(), lost.c_str());
          status = 1;
        }
        slots.push_back({slot, gfx::DecodeToUtf8(text)});
      }
      if (!slots.empty() || allDays) exporter.Day(name, month.name, day, slots);
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "logbook-tool export: cannot write the output\n");
    return 1;
  }
  return status;
}

const tool::Registration kRegistration({"export", "write month files as text, Markdown, CSV, JSON or HTML", RunExport});

}  // namespace
