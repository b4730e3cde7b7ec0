// logbook-tool export: month files as text, Markdown, CSV, JSON or HTML in UTF-8.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "command.h"
#include "document_command.h"
#include "gfx/charset.h"
#include "month_data.h"

namespace {

// Exports month files to standard output, one day at a time, while messages go to standard error
// so that the output can be piped or parsed. DefineExport ties the command line to an
// ExportOptions and returns the closure that runs Export. Export hands html over to RunHtmlExport;
// for the other formats it loads each file, gathers a day's non-empty slots as UTF-8 and passes
// them to an Exporter, which alone knows the layouts. The Exporter needs Begin once, then
// BeginFile before the days of each file. Problems with a file raise the exit status to 1 but do
// not stop the run.
constexpr char kDetails[] =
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
    "            document: contents with links, each year at a glance (a picture that\n"
    "            links to the days), a heading per month and per day (weekday,\n"
    "            Buddhist-era date), the slots with an entry (--all-slots: all ten,\n"
    "            --thai-digits: Thai digits in dates and times); it carries a print style\n"
    "            sheet (A4, page numbers)\n"
    "\n"
    "CSV and JSON are what `logbook-tool import` reads back.\n"
    "\n"
    "Exit status: 0 when every file was exported whole; 1 when a file could not be read,\n"
    "was damaged or was not a month file at all (a directory, a FIFO, a device, a file\n"
    "larger than a month: reported, and the others exported), when an entry held codes\n"
    "that have no character (they are written as U+FFFD), or when the output could not\n"
    "be written; 2 for wrong arguments.\n";

// The formats Exporter writes itself; html is not among them because Export branches off before a
// Format is chosen.
enum class Format { Text, Markdown, Csv, Json };

// One entry of a day: the slot's number, counted from 1, and its text already decoded to UTF-8.
struct Slot {
  int number = 0;
  std::string text;
};

// Puts a backslash before each character Markdown could take as markup, so a|b becomes a\|b and
// does not open another table column. Used for headings as well as cells.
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
    // CSV is the only format with a header, written once for the whole run and not per file.
    if (format_ == Format::Csv) Put("file,date,date_be,day,slot,from,to,text\r\n");
  }
  void BeginFile(const std::string& name) {
    // The blank line goes before every heading but the first, so the output does not start with an
    // empty line.
    if (format_ == Format::Markdown) Put((firstFile_ ? "# " : "\n# ") + MarkdownCell(name) + "\n");
    firstFile_ = false;
  }
  // Writes one day in the chosen format. An empty `slots` is valid and arrives only with
  // --all-days.
  void Day(const std::string& file, const tool::MonthName& month, int day, const std::vector<Slot>& slots) {
    const std::string date = tool::IsoDate(month.year, month.month, day);
    // Only the year shifts between the eras; month and day stay: 1995-01-07 becomes 2538-01-07.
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
        for (const Slot& slot : slots)
          Put("| " + tool::SlotRange(slot.number) + " | " + MarkdownCell(slot.text) + " |\n");
        break;
      case Format::Csv: {
        const std::string head = tool::CsvField(file) + "," + date + "," + dateBE + "," + std::to_string(day) + ",";
        // `head` already ends in a comma, so three more make seven commas: eight fields as in the
        // header, the last four empty.
        if (slots.empty()) Put(head + ",,,\r\n");
        // The slot number and times need no quoting; only the file name and the text can hold
        // commas or quotes, so only they pass through CsvField.
        for (const Slot& slot : slots)
          Put(head + std::to_string(slot.number) + "," + tool::SlotFrom(slot.number) + "," + tool::SlotTo(slot.number) +
              "," + tool::CsvField(slot.text) + "\r\n");
        break;
      }
      case Format::Json: {
        // Members in this order, one object per line.
        nlohmann::ordered_json object = {{"file", file},
                                         {"date", date},
                                         {"date_be", dateBE},
                                         {"day", day},
                                         {"entries", nlohmann::ordered_json::array()}};
        for (const Slot& slot : slots)
          object["entries"].push_back({{"slot", slot.number},
                                       {"from", tool::SlotFrom(slot.number)},
                                       {"to", tool::SlotTo(slot.number)},
                                       {"text", slot.text}});
        Put(object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
        break;
      }
    }
  }

 private:
  // Writes by length, so a NUL byte inside a text does not cut it short.
  static void Put(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

  Format format_;
  bool firstFile_ = true;
};

// What the command line fills in. allDays applies to every format, allSlots and thaiDigits to html
// alone.
struct ExportOptions {
  std::vector<std::string> files;
  std::string format = "text";
  bool allDays = false, allSlots = false, thaiDigits = false;
};

int Export(const ExportOptions& options) {
  const bool allDays = options.allDays;
  if (options.format == "html")
    return tool::RunHtmlExport(options.files, allDays, options.allSlots, options.thaiDigits);
  // Thrown before anything is written, so a wrong combination leaves standard output empty.
  if (options.allSlots || options.thaiDigits) throw tool::UsageError("--all-slots and --thai-digits are for html");
  // "md" is a short form of "markdown". Text is the fallback; the check in DefineExport lets no
  // unknown name get this far.
  const Format format = options.format == "markdown" || options.format == "md" ? Format::Markdown
                        : options.format == "csv"                              ? Format::Csv
                        : options.format == "json"                             ? Format::Json
                                                                               : Format::Text;

  // Once set to 1 it is never reset, so one bad file shows in the exit status even if later ones
  // succeed.
  int status = 0;
  Exporter exporter(format);
  exporter.Begin();
  for (const std::string& path : options.files) {
    tool::Result<tool::LoadedMonth> loaded = tool::LoadMonthFile(path);
    if (!loaded.ok()) {
      if (loaded.failure().refused)
        std::fprintf(stderr, "logbook-tool export: %s\n", loaded.message().c_str());
      else
        std::fprintf(stderr, "logbook-tool export: %s: %s\n", path.c_str(), loaded.message().c_str());
      status = 1;
      continue;
    }
    const tool::LoadedMonth& month = loaded.value();
    // A warning marks the run as failed, yet the month's days are still exported below.
    for (const std::string& warning : month.warnings) {
      std::fprintf(stderr, "logbook-tool export: %s: %s\n", path.c_str(), warning.c_str());
      status = 1;
    }
    // The output carries this name; the messages keep the path as it was given.
    const std::string name = tool::BaseName(path);
    exporter.BeginFile(name);
    for (int day = 1; day <= static_cast<int>(month.days.size()); ++day) {
      std::vector<Slot> slots;
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const auto text = tool::EntryOf(month, day, slot);
        // Empty slots are dropped here, so `slots` holds entries only and being empty means a day
        // without any.
        if (text.empty()) continue;
        // Checked on the stored codes, before decoding: afterwards a lost code is just U+FFFD and
        // could not be named. The entry is still exported.
        if (const std::string lost = tool::CodesWithoutCharacter(text); !lost.empty()) {
          std::fprintf(stderr, "logbook-tool export: %s: day %d, %s: codes with no character, written as U+FFFD: %s\n",
                       path.c_str(), day, tool::SlotRange(slot).c_str(), lost.c_str());
          status = 1;
        }
        slots.push_back({slot, gfx::DecodeToUtf8(text)});
      }
      if (!slots.empty() || allDays) exporter.Day(name, month.name, day, slots);
    }
  }
  return status;  // main finds out whether the output arrived
}

std::function<int()> DefineExport(CLI::App& app) {
  // CLI11 keeps references to these fields and fills them while parsing, after this function has
  // returned. The closure shares ownership, so they live until Export reads them.
  auto options = std::make_shared<ExportOptions>();
  app.add_option("FILE.DTA", options->files, "the month files")->required();
  app.add_option("--format", options->format, "text (the default), markdown, csv, json or html")
      ->type_name("text|markdown|csv|json|html")
      ->check([](const std::string& name) -> std::string {
        for (const char* known : {"text", "markdown", "md", "csv", "json", "html"})
          if (name == known) return "";
        return "unknown format '" + name + "' (text, markdown, csv, json or html)";
      });
  app.add_flag("--all-days", options->allDays, "days without entries too");
  app.add_flag("--all-slots", options->allSlots, "html: the empty slots of a day too");
  app.add_flag("--thai-digits", options->thaiDigits, "html: dates and times in Thai digits");
  app.footer(kDetails);
  return [options] { return Export(*options); };
}

// Constructing this namespace-scope object is what hands the command to the tool; nothing else
// here refers to DefineExport.
const tool::Registration kRegistration("export", "write month files as text, Markdown, CSV, JSON or HTML",
                                       DefineExport);

}  // namespace
