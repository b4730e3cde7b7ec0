// logbook-tool overview: a year at a glance as a picture of its own (PNG, SVG or PDF),
// the same one the document shows before a year's days.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.h"
#include "document.h"
#include "files.h"

namespace {

// Draws one year of month files as a single picture and writes it to the path given with --out.
// The registration at the end ties the subcommand's name to DefineOverview, which binds the
// options to a shared struct and returns the callable that runs Overview. Overview collects the
// months, settles the year, has the picture laid out and rendered in the format of the path's
// extension, then writes it. Problems found while collecting are printed at once but change only
// the exit status, so a picture can still be written after them.
constexpr char kDetails[] =
    "Draws one year of the month files as twelve small month calendars, Sunday first,\n"
    "each day shaded by how many of its ten slots hold an entry (0, 1-3, 4-6, 7-9, 10;\n"
    "a month without a file is left white). A folder stands for every month file in it.\n"
    "--year (Common Era) picks the year; without it, the latest year the files hold.\n"
    "--out names the picture: .png (two pixels a point), .svg or .pdf. --thai-digits\n"
    "writes the year and the days in Thai digits.\n"
    "\n"
    "Exit status: 0 when the picture was written, 1 when no month file of the year could\n"
    "be read, a month file was damaged or the picture could not be written, 2 for wrong\n"
    "arguments.\n";

struct OverviewOptions {
  std::vector<std::string> operands;
  int year = 0;
  std::string out;
  bool thaiDigits = false;
};

// Lower-cased text after the last dot, or nothing when there is no dot or a slash follows it:
// "Y.PNG" gives "png", "a.b/year" gives "".
std::string Extension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  std::string extension =
      dot == std::string::npos || path.find('/', dot) != std::string::npos ? "" : path.substr(dot + 1);
  // The cast is needed because tolower is undefined for negative values, which a plain char holds
  // for non-ASCII bytes where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

int Overview(const OverviewOptions& options) {
  tool::Collected collected = tool::CollectDocument({options.operands, std::nullopt, std::nullopt, false});
  for (const std::string& problem : collected.problems)
    std::fprintf(stderr, "logbook-tool overview: %s\n", problem.c_str());
  if (!collected.status.ok()) {
    std::fprintf(stderr, "logbook-tool overview: %s\n", collected.status.message().c_str());
    return 1;
  }
  const tool::Document& document = collected.document;
  int year = options.year;
  // 0 stands for no --year; the option's range check keeps a typed year within 1000-9999, so the
  // two cannot be confused.
  if (year == 0) {
    // Taking the last month's year as the latest relies on the months being in calendar order and
    // on at least one being there.
    year = document.months.back().year;
  } else if (std::none_of(document.months.begin(), document.months.end(),
                          [&](const tool::DocumentMonth& month) { return month.year == year; })) {
    std::fprintf(stderr, "logbook-tool overview: no month file of %d was read\n", year);
    return 1;
  }
  const tool::PdfResult picture =
      tool::YearPictureFile(tool::LayOutYear(document, year, options.thaiDigits), Extension(options.out));
  if (!picture.warning.empty()) std::fprintf(stderr, "logbook-tool overview: %s\n", picture.warning.c_str());
  // A picture that failed to render passes its own failure on here, so nothing is written and one
  // branch below reports both cases.
  const tool::Status written =
      picture.status.ok() ? tool::WriteFileAtomically(options.out, picture.bytes) : picture.status;
  if (!written.ok()) {
    std::fprintf(stderr, "logbook-tool overview: %s\n", written.message().c_str());
    return 1;
  }
  return collected.problems.empty() ? 0 : 1;
}

std::function<int()> DefineOverview(CLI::App& app) {
  // The parser fills these fields by reference after this function has returned; the copy held by
  // the returned lambda keeps them alive until the command runs.
  auto options = std::make_shared<OverviewOptions>();
  app.add_option("FILE.DTA|DIR", options->operands, "month files and folders of them")->required();
  app.add_option("--year", options->year, "the year to draw (Common Era)")
      ->type_name("YYYY")
      ->check(CLI::Range(1000, 9999));
  app.add_option("--out", options->out, "the picture to write")
      ->type_name("FILE.png|FILE.svg|FILE.pdf")
      ->required()
      ->check([](const std::string& out) -> std::string {
        const std::string extension = Extension(out);
        return extension == "png" || extension == "svg" || extension == "pdf"
                   ? ""
                   : "takes a file ending in .png, .svg or .pdf";
      });
  app.add_flag("--thai-digits", options->thaiDigits, "the year and the days in Thai digits");
  app.footer(kDetails);
  return [options] { return Overview(*options); };
}

const tool::Registration kRegistration("overview", "draw a year at a glance: each day shaded by its filled slots",
                                       DefineOverview);

}  // namespace
