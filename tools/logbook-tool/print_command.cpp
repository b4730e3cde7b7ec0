// logbook-tool print: a day's printout, drawn and printed by the log book's own code on
// a machine with no window, then rendered by the virtual printer. Without a day, the
// months as a document (document_command.cpp).

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.h"
#include "document_command.h"
#include "gfx/byte_string.h"
#include "month_data.h"
#include "monthlog/day_entry.h"
#include "platform/errors.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/printing/printing.h"
#include "shell/program.h"

namespace {

// Turns month files into paper output, in one of two forms that Print tells apart by the operands.
// For one month file and a day number it loads the month, runs the log book's own printing on a
// headless machine through PrintDay, and sends the captured printer bytes to standard output, to a
// raw file or through the sheet renderer. Other operands go to the document command with the
// options passed along. DefinePrint binds the options and returns the callable; the registration
// at the end makes it known under its name.
constexpr char kUsage[] =
    "usage: logbook-tool print FILE.DTA DAY [--out FILE.pdf|FILE.png|FILE.prn]\n"
    "       logbook-tool print FILE.DTA...|DIR... [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "                          [--all-days] [--all-slots] [--thai-digits] [--author NAME]\n"
    "                          [--out FILE.pdf]\n";

constexpr char kDetails[] =
    "Prints day DAY (from 1) of a month file as the log book prints it, with the log\n"
    "book's own drawing code and printer output, without opening a window. With --out\n"
    "the printout is written as an A4 PDF or a PNG picture of the sheet, as the virtual\n"
    "dot-matrix printer inks it, or as the raw printer bytes (.prn, Epson ESC/P).\n"
    "Without --out the raw printer bytes go to standard output (not to a terminal), for\n"
    "example to `lp -o raw`.\n"
    "\n"
    "Without a day the months are written as an A4 document in Thai type (PDF, text that\n"
    "can be searched and copied): a cover with the range of dates, a contents page whose\n"
    "lines link to the months, and for each year a page of its twelve months at a glance\n"
    "(each day shaded by how many of its slots hold an entry, and linked to its page),\n"
    "then the days: each month headed where it begins, each day by its weekday and its\n"
    "date in the Buddhist Era, then the slots that hold an entry with their times, as many\n"
    "days to a page as fit, with the month at the top of every page and page numbers at\n"
    "the foot. The PDF's bookmarks list the years, months and days. Days without entries\n"
    "are left out unless --all-days is given, empty slots unless --all-slots is. A folder\n"
    "stands for every month file in it. --from and --to (Common Era dates) take the days\n"
    "of that range from the month files in the folders given and beside the files given.\n"
    "--thai-digits writes the dates, times and page numbers in Thai digits; --author puts\n"
    "a name on the cover and in the PDF's properties (there is none unless given).\n"
    "Without --out the PDF goes to standard output (not to a terminal).\n"
    "\n"
    "Exit status: 0 when the printout was written, 1 when the month file or the day cannot\n"
    "be read or the output cannot be written (for a document also when a month file is\n"
    "damaged or an entry holds codes that have no character), 2 for wrong arguments.\n";

// The printer bytes of one day, or why there are none.
using Printout = tool::Result<std::vector<std::uint8_t>>;

// Runs the log book's start-up and print routine on a machine made for this one call and collects
// what it prints. Run-time errors and program exits thrown on the way become the failure's text;
// other exceptions pass through to the caller.
Printout PrintDay(const std::string& monthName, const monthlog::DayRecord& record, int day) {
  std::vector<std::uint8_t> printed;
  std::string failure;
  platform::Config config;
  config.video = platform::VideoKind::Headless;
  try {
    // The machine is declared before its scope, so the scope is undone first on the way out, also
    // when an exception leaves the block. Both are gone by the time a catch handler runs.
    platform::Machine machine(platform::headless::MakeHeadlessBackend("", "print", config), config);
    platform::MachineScope scope(machine);
    // The finished printout comes here rather than to a printer.
    bool handed = false;
    // Installed before PrintDay runs, so that the finished bytes land in `printed`. The separate
    // flag tells a printout that arrived empty from one that never arrived.
    platform::printing::SetPrintoutReceiver([&](std::vector<std::uint8_t> bytes) {
      printed = std::move(bytes);
      handed = true;
    });
    shell::StartUp();
    // The narrowing cannot lose anything: Print accepts at most three digits and no day past the
    // month's last.
    monthlog::PrintDay(record, gfx::AsciiBytes(monthName), static_cast<std::int16_t>(day));
    if (!handed) failure = "the printer did not take the printout";
  } catch (const platform::RunTimeError& error) {
    failure = platform::FormatRunTimeReport(error);
  } catch (const platform::ProgramExit& exit) {
    failure = exit.what();
  }
  // A failure wins over bytes already received: if the program throws after handing over its
  // printout, the bytes are dropped.
  if (!failure.empty()) return tool::Failure{failure};
  return printed;
}

// Gives the lower-cased ending by which the output format is chosen: "day.PDF" gives "pdf". A dot
// in a folder's name does not count, so "out.d/day" gives "".
std::string Extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  std::string extension =
      dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot + 1);
  // Without the cast a non-ASCII byte could reach tolower as a negative number, for which its
  // result is undefined.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

struct PrintOptions {
  std::vector<std::string> operands;
  std::string out, from, to, author;
  bool allDays = false, allSlots = false, thaiDigits = false;
};

int Print(const PrintOptions& options) {
  // A day number after one month file asks for the program's own printout of that day.
  const std::vector<std::string>& operands = options.operands;
  // "JAN1995.DTA 7" is the day form; "JAN1995.DTA FEB1995.DTA" is not. A folder whose name is all
  // digits, given second, is taken for a day, while "./2024" is not. The test for empty comes
  // first because find_first_not_of finds nothing in an empty string either, which would make it
  // look like a number.
  const bool dayForm =
      operands.size() == 2 && !operands[1].empty() && operands[1].find_first_not_of("0123456789") == std::string::npos;
  // The values are passed by position, in an order that differs from PrintOptions: `out` stands
  // between two flags. Since `from`, `to`, `out` and `author` are all strings, swapping two of
  // them would still compile.
  if (!dayForm)
    return tool::RunPrintDocument({operands, options.from, options.to, options.allDays, options.out, options.allSlots,
                                   options.thaiDigits, options.author});
  // Options that only a document understands are turned away with an error instead of being
  // silently ignored.
  if (options.allDays || options.allSlots || options.thaiDigits || !options.author.empty() || !options.from.empty() ||
      !options.to.empty())
    throw tool::UsageError(
        "--all-days, --all-slots, --thai-digits, --author, --from and --to are for a document, not for one day");
  const std::string& out = options.out;
  const std::string extension = Extension(out);
  // Tested before the month is loaded, so a call that would fill the terminal with control bytes
  // ends without any other work.
  if (out.empty() && isatty(STDOUT_FILENO)) {
    std::fprintf(stderr, "logbook-tool print: the printer bytes would go to the terminal; give --out\n");
    return 2;
  }
  const std::string& path = operands[0];
  tool::Result<tool::LoadedMonth> loaded = tool::LoadMonthFile(path);
  if (!loaded.ok()) {
    // A refused file's message is printed as it stands; other messages get the path put in front.
    if (loaded.failure().refused)
      std::fprintf(stderr, "logbook-tool print: %s\n", loaded.message().c_str());
    else
      std::fprintf(stderr, "logbook-tool print: %s: %s\n", path.c_str(), loaded.message().c_str());
    return 1;
  }
  const tool::LoadedMonth& month = loaded.value();
  const std::string& dayText = operands[1];
  // The limit of three digits keeps stoi within range, since it throws on a number too large for
  // int. "007" is day 7; "0007" is too long, becomes day 0 and fails the range test below.
  const bool digits =
      !dayText.empty() && dayText.size() < 4 && dayText.find_first_not_of("0123456789") == std::string::npos;
  const int day = digits ? std::stoi(dayText) : 0;
  const int days = static_cast<int>(month.days.size());
  if (day < 1 || day > days) {
    std::fprintf(stderr, "logbook-tool print: %s: the day must be a number from 1 to %d\n", path.c_str(), days);
    // In a month with no days no number could have been right, so the file is at fault (1);
    // otherwise the argument is (2).
    return days == 0 ? 1 : 2;
  }
  // The program's name for the month: what was typed, upper-cased.
  Printout printout = PrintDay(month.name.canonical, month.days[static_cast<std::size_t>(day - 1)].record, day);
  if (!printout.ok()) {
    std::fprintf(stderr, "logbook-tool print: %s\n", printout.message().c_str());
    return 1;
  }
  const std::vector<std::uint8_t>& bytes = printout.value();

  // Starts out as success: the standard output branch replaces it only on failure, while the two
  // file branches assign their own result.
  tool::Status written;
  if (out.empty()) {
    // So many bytes go past the buffer: the reason is only known now.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
      // The message is built before clearerr, while errno still belongs to the failed write or
      // flush.
      written = tool::Failure{std::string("cannot write the standard output: ") + std::strerror(errno)};
      std::clearerr(stdout);
    }
  } else if (extension == "prn") {
    // The bytes are written as the program printed them, with no rendering.
    written = tool::WriteFileAtomically(out, bytes);
  } else {
    // Rendered under a name of its own and renamed into place: a good earlier file is
    // never left cut short by a full disk.
    const auto format =
        extension == "pdf" ? platform::printing::SheetFormat::Pdf : platform::printing::SheetFormat::Png;
    // The format was settled from `out` and is handed over separately, so it does not depend on
    // how the temporary name ends. The option's check lets only pdf, png and prn through, so what
    // is neither prn nor pdf here is png.
    written = tool::WriteFileAtomically(out, [&](const std::string& temp) {
      return tool::StatusOf(platform::printing::WriteSheet(bytes, temp, format));
    });
  }
  if (!written.ok()) {
    std::fprintf(stderr, "logbook-tool print: %s\n", written.message().c_str());
    return 1;
  }
  return 0;
}

std::function<int()> DefinePrint(CLI::App& app) {
  // Shared, because the parser's references and the returned lambda both outlive this function.
  auto options = std::make_shared<PrintOptions>();
  app.add_option("FILE.DTA|DIR", options->operands,
                 "a month file and a day of it; or, for a document, month files\nand folders of them")
      ->required();
  app.add_option("--out", options->out,
                 "the printout as a file instead of the printer bytes on\nstandard output; a document as PDF only")
      ->type_name("FILE.pdf|FILE.png|FILE.prn")
      ->check([](const std::string& out) -> std::string {
        // Which form is wanted is not known while one option is being checked, so .png and .prn
        // pass here even when the operands ask for a document.
        const std::string extension = Extension(out);
        return extension == "pdf" || extension == "png" || extension == "prn"
                   ? ""
                   : "takes a file ending in .pdf, .png or .prn";
      });
  app.add_option("--from", options->from, "a document's first day (Common Era)")->type_name("YYYY-MM-DD");
  app.add_option("--to", options->to, "a document's last day (Common Era)")->type_name("YYYY-MM-DD");
  app.add_flag("--all-days", options->allDays, "a document's days without entries too");
  app.add_flag("--all-slots", options->allSlots, "a document's empty slots too");
  app.add_flag("--thai-digits", options->thaiDigits, "a document's dates and page numbers in Thai digits");
  app.add_option("--author", options->author, "a document's author, on its cover and in its properties")
      ->type_name("NAME");
  app.footer(kDetails);
  return [options] { return Print(*options); };
}

const tool::Registration kRegistration("print", "render a day's printout, or months as an A4 document in Thai type",
                                       DefinePrint, kUsage);

}  // namespace
