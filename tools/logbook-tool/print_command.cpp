// logbook-tool print: a day's printout, drawn and printed by the log book's own code on
// a machine with no window, then rendered by the virtual printer. Without a day, the
// months as a document (document_command.cpp).

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "command.h"
#include "document_command.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "month_data.h"
#include "monthlog/day_page.h"
#include "monthlog/day_texts.h"
#include "platform/dos_file.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/printer/escp.h"
#include "platform/printer/output.h"
#include "platform/printer_port.h"
#include "shell/program.h"

namespace {

constexpr char kUsage[] =
    "usage: logbook-tool print FILE.DTA DAY [--out FILE.pdf|FILE.png|FILE.prn]\n"
    "       logbook-tool print FILE.DTA...|DIR... [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                          [--all-days] [--out FILE.pdf]\n"
    "\n"
    "Prints day DAY (from 1) of a month file as the log book prints it, with the log\n"
    "book's own drawing code and printer output, without opening a window. With --out\n"
    "the printout is written as an A4 PDF or a PNG picture of the sheet, as the virtual\n"
    "dot-matrix printer inks it, or as the raw printer bytes (.prn, Epson ESC/P).\n"
    "Without --out the raw printer bytes go to standard output (not to a terminal), for\n"
    "example to `lp -o raw`.\n"
    "\n"
    "Without a day the months are written as an A4 document in Thai type (PDF, text that\n"
    "can be searched and copied): each day headed by its weekday and its date in the\n"
    "Buddhist Era, then its ten slots with their times, several days to a page, with page\n"
    "numbers. Days without entries are left out unless --all-days is given. A folder\n"
    "stands for every month file in it. --from and --to (Common Era dates) take the days\n"
    "of that range from the month files in the folders given and beside the files given.\n"
    "Without --out the PDF goes to standard output (not to a terminal).\n"
    "\n"
    "Exit status: 0 when the printout was written, 1 when the month file or the day cannot\n"
    "be read or the output cannot be written (for a document also when a month file is\n"
    "damaged or an entry holds codes that have no character), 2 for wrong arguments.\n";

// The printer bytes of one day, or why there are none.
struct Printout {
  std::vector<std::uint8_t> bytes;
  std::string error;
};

Printout PrintDay(const std::string& monthName, const monthlog::DayRecord& record, int dayIndex) {
  Printout result;
  platform::Config config;
  config.video = platform::VideoKind::Headless;
  try {
    platform::Machine machine(platform::headless::MakeHeadlessBackend("", "print", config), config);
    platform::MachineScope scope(machine);
    // The finished printout comes here rather than to a printer.
    bool handed = false;
    platform::SetPrintoutReceiver([&](std::vector<std::uint8_t> bytes) {
      result.bytes = std::move(bytes);
      handed = true;
    });
    shell::StartUp();
    // The day page on view on page 1, as day entry shows it before it prints.
    graph::SetActivePage(1);
    graph::SetVisualPage(1);
    gfx::SetBackground(1);
    gfx::SetDrawColor(7);
    const std::span<const std::uint8_t> name = gfx::AsciiBytes(monthName);
    monthlog::DrawDayHeader(monthlog::texts::kDayEntryTitle.view(), name, dayIndex);
    gfx::SetDrawColor(7);
    monthlog::DrawDaySlots(record);
    monthlog::PrintDayPage(record, 7);
    if (platform::IoResult() != 0 || !handed) result.error = "the printer did not take the printout";
  } catch (const platform::RunTimeError& error) {
    result.error = platform::FormatRunTimeReport(error);
  } catch (const platform::ProgramExit& exit) {
    result.error = exit.what();
  }
  return result;
}

std::string Extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

int RunPrint(const std::vector<std::string>& args) {
  tool::Arguments parsed = tool::ParseArguments(args, {"--help", "-h", "--all-days"}, {"--out", "--from", "--to"});
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A day number after one month file asks for the program's own printout of that day.
  const bool dayForm = parsed.operands.size() == 2 && !parsed.operands[1].empty() &&
                       parsed.operands[1].find_first_not_of("0123456789") == std::string::npos;
  if (!dayForm) return tool::RunPrintDocument(parsed, kUsage);
  if (parsed.error.empty() && (parsed.Has("--all-days") || parsed.Has("--from") || parsed.Has("--to")))
    parsed.error = "--all-days, --from and --to are for a document, not for one day";
  if (parsed.error.empty() && parsed.operands.size() != 2) parsed.error = "give a month file and a day";
  const std::string out = parsed.Has("--out") ? parsed.options["--out"] : "";
  const std::string extension = Extension(out);
  if (parsed.error.empty() && parsed.Has("--out") && extension != "pdf" && extension != "png" && extension != "prn")
    parsed.error = "--out takes a file ending in .pdf, .png or .prn";
  if (parsed.error.empty() && !parsed.Has("--out") && isatty(STDOUT_FILENO))
    parsed.error = "the printer bytes would go to the terminal; give --out";
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "logbook-tool print: %s\n\n%s", parsed.error.c_str(), kUsage);
    return 2;
  }
  const std::string& path = parsed.operands[0];
  tool::LoadedMonth month = tool::LoadMonthFile(path);
  if (!month.error.empty()) {
    std::fprintf(stderr, "logbook-tool print: %s: %s\n", path.c_str(), month.error.c_str());
    return 1;
  }
  const std::string& dayText = parsed.operands[1];
  const bool digits = !dayText.empty() && dayText.size() < 4 &&
                      dayText.find_first_not_of("0123456789") == std::string::npos;
  const int day = digits ? std::stoi(dayText) : 0;
  if (day < 1 || day > month.days) {
    std::fprintf(stderr, "logbook-tool print: %s: the day must be a number from 1 to %d\n", path.c_str(), month.days);
    return month.days == 0 ? 1 : 2;
  }
  const auto recordBytes = std::span<const std::uint8_t>(month.bytes)
                               .subspan(static_cast<std::size_t>(day - 1) * monthlog::kDayRecordBytes)
                               .first<monthlog::kDayRecordBytes>();
  // The program's name for the month: what was typed, upper-cased.
  Printout printout = PrintDay(month.name.canonical, monthlog::DayRecordFromBytes(recordBytes), day - 1);
  if (!printout.error.empty()) {
    std::fprintf(stderr, "logbook-tool print: %s\n", printout.error.c_str());
    return 1;
  }

  std::optional<std::string> failure;
  if (out.empty() || extension == "prn") {
    if (out.empty()) {
      std::fwrite(printout.bytes.data(), 1, printout.bytes.size(), stdout);
      if (std::fflush(stdout) != 0) failure = "cannot write the standard output";
    } else {
      failure = tool::WriteFileAtomically(out, printout.bytes);
    }
  } else {
    const platform::printer::Paper paper = platform::printer::PrintStream(printout.bytes);
    failure = extension == "pdf" ? platform::printer::WritePdf(paper, out) : platform::printer::WritePng(paper, out);
  }
  if (failure) {
    std::fprintf(stderr, "logbook-tool print: %s\n", failure->c_str());
    return 1;
  }
  return 0;
}

const tool::Registration kRegistration({"print", "render a day's printout, or months as an A4 document in Thai type", RunPrint});

}  // namespace
