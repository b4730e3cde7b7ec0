/*
 * Gathers diary entries from month files into a Document and renders it as a single HTML page in
 * Thai. CollectDocument turns files, folders and an optional date range into months and days in
 * calendar order, with the entries decoded to UTF-8. HtmlDocument then walks those lists once,
 * front to back, and depends on that order. What goes wrong with one file is added to a list of
 * problems and the rest goes on; the result is a failure only when no month could be used. The
 * heading functions between them add the era offset to years and switch to Thai digits on request.
 */
#include "document.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "gfx/charset.h"
#include "month_data.h"
#include "monthlog/month_file.h"
#include "monthlog/texts.h"
#include "shell/texts.h"

namespace tool {

namespace fs = std::filesystem;

namespace {

// Steps through the calendar's "last day of month", so leap years come out right: 29 for February
// 2024, 28 for 2023. The month must be 1 to 12; ParseIsoDate tests that before calling.
int DaysIn(int year, int month) {
  return static_cast<int>(static_cast<unsigned>(
      std::chrono::year_month_day_last(std::chrono::year(year), std::chrono::month_day_last(std::chrono::month(month)))
          .day()));
}

}  // namespace

// The program's own wording of the month and weekday names, so the document and the
// screens name them alike.
std::string ThaiMonthName(int month) {
  namespace t = monthlog::texts;
  // Indexed by month - 1 with no check, so the caller must pass 1 to 12.
  const std::span<const std::uint8_t> names[] = {t::kJanuary.view(), t::kFebruary.view(), t::kMarch.view(),
                                                 t::kApril.view(),   t::kMay.view(),      t::kJune.view(),
                                                 t::kJuly.view(),    t::kAugust.view(),   t::kSeptember.view(),
                                                 t::kOctober.view(), t::kNovember.view(), t::kDecember.view()};
  return gfx::DecodeToUtf8(names[month - 1]);
}

namespace {

std::string WeekdayThai(const CivilDate& date) {
  namespace t = shell::texts;
  // Sunday comes first because c_encoding() counts from Sunday as 0. 2026-01-05 is a Monday and
  // takes index 1. Changing the order of the names would shift every heading.
  const std::span<const std::uint8_t> names[] = {t::kSunday.view(),    t::kMonday.view(),   t::kTuesday.view(),
                                                 t::kWednesday.view(), t::kThursday.view(), t::kFriday.view(),
                                                 t::kSaturday.view()};
  const std::chrono::sys_days days{std::chrono::year(date.year) /
                                   std::chrono::month(static_cast<unsigned>(date.month)) /
                                   std::chrono::day(static_cast<unsigned>(date.day))};
  return gfx::DecodeToUtf8(names[std::chrono::weekday(days).c_encoding()]);
}

// Years are held in the common era and turned into Buddhist-era ones only when written: 2026
// becomes 2569. The plain space after the era mark is what EraKeptTogether later looks for.
std::string MonthYearThai(const DocumentMonth& month) {
  return ThaiMonthName(month.month) + " พ.ศ. " + std::to_string(month.year + monthlog::kEraOffset);
}

// A month file that is known by name but not read yet. The name alone serves to filter by range
// and to sort, so files outside the range are never opened.
struct Found {
  MonthName name;
  std::string path;
};

// The month files of a folder, as the program would list them (names in any case).
void ScanFolder(const std::string& folder, std::vector<Found>& found, std::vector<std::string>& problems) {
  const auto entries = monthlog::MonthEntriesIn(folder);
  // A folder that cannot be listed becomes a problem, not a failure, so the other operands still
  // count.
  if (!entries) {
    problems.push_back(folder + ": " + std::strerror(errno));
    return;
  }
  // What bears a month's name but is no month file is refused by its reader, and told.
  for (const monthlog::MonthFileEntry& entry : *entries)
    if (const std::optional<MonthName> name = ParseMonthName(entry.name))
      found.push_back({*name, (fs::path(folder) / entry.name).string()});
}

}  // namespace

// Takes exactly YYYY-MM-DD and only days that exist: "2026-1-5" and "2026-02-30" both give
// nothing.
std::optional<CivilDate> ParseIsoDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  // std::stoi would accept a sign or leading spaces and throw on letters. With digits ensured
  // here, the three conversions below cannot fail.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  CivilDate date{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))};
  // The month is tested first, and || stops there, so DaysIn never sees a month outside 1 to 12.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysIn(date.year, date.month))
    return std::nullopt;
  return date;
}

// Works byte by byte on UTF-8: the bytes of a multi-byte character are all above 0x7F, so Thai
// text passes through untouched.
std::string ThaiDigits(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // U+0E50 THAI DIGIT ZERO onwards, in UTF-8.
      out += "\xE0\xB9";
      // The last byte runs from 0x90 for zero, so '5' becomes E0 B9 95, which is U+0E55.
      out += static_cast<char>(0x90 + (c - '0'));
    } else {
      out += c;
    }
  }
  return out;
}

namespace {
// Applied to a finished string, so day, year and times in one heading all use the same digits.
std::string Numbers(std::string text, bool thaiDigits) { return thaiDigits ? ThaiDigits(text) : text; }
}  // namespace

std::string ThaiDayHeading(const CivilDate& date, bool thaiDigits) {
  return Numbers(WeekdayThai(date) + "ที่ " + std::to_string(date.day) + " " + ThaiMonthName(date.month) + " พ.ศ. " +
                     std::to_string(date.year + monthlog::kEraOffset),
                 thaiDigits);
}

std::string ThaiMonthHeading(int year, int month, bool thaiDigits) {
  return Numbers(MonthYearThai({year, month}), thaiDigits);
}

// For a slot from 08.00 to 09.59 this gives "08.00–09.59", joined by an en dash.
std::string SlotTimes(int slot, bool thaiDigits) { return Numbers(SlotFrom(slot) + "–" + SlotTo(slot), thaiDigits); }

// Describes what the document holds, not what was asked for: with entries on the 5th and the 20th
// only, a request for the whole month reads from 5 to 20. It takes the first and last elements, so
// both lists must be in date order.
std::string DocumentRange(const Document& document, bool thaiDigits) {
  auto date = [](const CivilDate& d) {
    return std::to_string(d.day) + " " + ThaiMonthName(d.month) + " พ.ศ. " +
           std::to_string(d.year + monthlog::kEraOffset);
  };
  // Without days the months give the range, and without months the result is empty. A span that
  // starts and ends on the same day or month is written once.
  if (!document.days.empty()) {
    const CivilDate& first = document.days.front().date;
    const CivilDate& last = document.days.back().date;
    return Numbers(first == last ? date(first) : date(first) + " – " + date(last), thaiDigits);
  }
  if (document.months.empty()) return "";
  const DocumentMonth& first = document.months.front();
  const DocumentMonth& last = document.months.back();
  return Numbers(first.year == last.year && first.month == last.month
                     ? MonthYearThai(first)
                     : MonthYearThai(first) + " – " + MonthYearThai(last),
                 thaiDigits);
}

// Both kinds of quote are escaped as well, so the result fits inside an attribute and in running
// text. Text must pass through once only: a second pass would turn "&lt;" into "&amp;lt;".
std::string MarkupEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Works in stages: operands become folders or files, folders are scanned, the range drops months,
// the rest are sorted, and each is then read day by day. Months are appended in sorted order,
// which DocumentRange and HtmlDocument rely on.
Collected CollectDocument(const DocumentRequest& request) {
  Collected result;
  const bool ranged = request.from || request.to;
  std::vector<Found> found;
  std::vector<std::string> folders;
  for (const std::string& operand : request.operands) {
    std::error_code error;
    // Something with a month's name is a month file, whatever it turns out to be.
    const std::optional<MonthName> name = ParseMonthName(BaseName(operand));
    // A directory that bears a month's name is treated as a file, so reading it is what reports
    // it.
    const bool folder = !name && fs::is_directory(operand, error);
    if (folder) {
      folders.push_back(operand);
    } else if (ranged) {
      // The months around a file are the ones beside it.
      if (!fs::exists(operand, error)) {
        result.problems.push_back(operand + ": no such file or folder");
        continue;
      }
      // A bare file name has an empty parent path, which stands for the current folder. With a
      // range, the file only points at its folder, and the months there are taken by date.
      const fs::path parent = fs::path(operand).parent_path();
      folders.push_back(parent.empty() ? "." : parent.string());
    } else {
      // LoadMonthFile says why a name is not a month's.
      found.push_back({name.value_or(MonthName{}), operand});
    }
  }
  // Sorting brings equal paths together for unique, so two files named from one folder do not have
  // it scanned twice. Different spellings of a folder stay, and the path check further down deals
  // with their files.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) ScanFolder(folder, found, result.problems);

  if (ranged) {
    // Year and month become one running number: December 2025 is 24312 and January 2026 is 24313,
    // so a range across the new year needs no special case. An open end gets a bound beyond any
    // four-digit year.
    const int first = request.from ? request.from->year * 12 + request.from->month : 0;
    const int last = request.to ? request.to->year * 12 + request.to->month : 1 << 30;
    std::erase_if(found, [&](const Found& f) {
      const int at = f.name.year * 12 + f.name.month;
      return at < first || at > last;
    });
  }
  // Stable, so files of the same month keep the order in which they were found; the first of them
  // wins below.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::pair(a.name.year, a.name.month) < std::pair(b.name.year, b.name.month);
  });
  // The same file named twice is read once; two files of one month are both a mistake
  // of the folder, told, and the first in name order is used.
  std::map<std::pair<int, int>, std::string> monthPaths;
  std::vector<std::string> readPaths;
  for (const Found& f : found) {
    std::error_code error;
    // Resolves links and dots, so two spellings of one path give the same key. If that fails, the
    // path as given is the key.
    const fs::path same = fs::weakly_canonical(f.path, error);
    const std::string key = error ? f.path : same.string();
    // A repeated path is skipped silently and before loading, so it is not mistaken for a second
    // file of the same month.
    if (std::find(readPaths.begin(), readPaths.end(), key) != readPaths.end()) continue;
    readPaths.push_back(key);
    Result<LoadedMonth> loaded = LoadMonthFile(f.path);
    if (!loaded.ok()) {
      // The message of a refused file is passed on unchanged; others get the path in front.
      result.problems.push_back(loaded.failure().refused ? loaded.message() : f.path + ": " + loaded.message());
      continue;
    }
    const LoadedMonth& month = loaded.value();
    // emplace leaves an existing entry alone, so slot->second is the file already in use. A file
    // that failed to load never gets here, so a second file of that month can still take its
    // place.
    const auto [slot, fresh] = monthPaths.emplace(std::pair(month.name.year, month.name.month), f.path);
    if (!fresh) {
      result.problems.push_back(f.path + ": holds the same month as " + slot->second + "; left out");
      continue;
    }
    for (const std::string& warning : month.warnings) result.problems.push_back(f.path + ": " + warning);
    // Added even when none of its days turns out to have an entry; HtmlDocument then says so under
    // the month.
    result.document.months.push_back({month.name.year, month.name.month});
    for (int day = 1; day <= static_cast<int>(month.days.size()); ++day) {
      const CivilDate date{month.name.year, month.name.month, day};
      // The filter above works by whole months. With a start of 2026-01-10 January is kept, and
      // this leaves out its days 1 to 9.
      if ((request.from && date < *request.from) || (request.to && date > *request.to)) continue;
      DocumentDay shown{date, {}};
      bool any = false;
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const auto text = EntryOf(month, day, slot);
        if (text.empty()) continue;
        // The loss is reported but the entry is still kept, with U+FFFD where a code has no
        // character.
        if (const std::string lost = CodesWithoutCharacter(text); !lost.empty())
          result.problems.push_back(f.path + ": day " + std::to_string(day) + ", " + SlotRange(slot) +
                                    ": codes with no character, written as U+FFFD: " + lost);
        shown.entries[static_cast<std::size_t>(slot - 1)] = gfx::DecodeToUtf8(text);
        any = true;
      }
      // A day without entries is left out unless all days were asked for.
      if (any || request.allDays) result.document.days.push_back(std::move(shown));
    }
  }
  // Tested after reading, so files that were found but could not be used also lead here. The
  // problems gathered so far stay in the result.
  if (result.document.months.empty()) {
    result.status = Failure{ranged ? "no month file holds a day of that range" : "no month file could be read"};
    return result;
  }
  const DocumentMonth& firstMonth = result.document.months.front();
  const DocumentMonth& lastMonth = result.document.months.back();
  result.document.title = "บันทึกประจำวัน ";
  // Within one year the year is written once, at the end: January to March 2026 reads as the first
  // month's name, a dash, then the last month with 2569. HtmlDocument does not convert the title,
  // so its digits stay 0 to 9.
  if (lastMonth.year != firstMonth.year)
    result.document.title += MonthYearThai(firstMonth) + " – " + MonthYearThai(lastMonth);
  else if (lastMonth.month != firstMonth.month)
    result.document.title += ThaiMonthName(firstMonth.month) + " – " + MonthYearThai(lastMonth);
  else
    result.document.title += MonthYearThai(firstMonth);
  return result;
}

namespace {

// "พ.ศ. 2569" stays on one line: a Buddhist-era year read apart from its era is a
// number without meaning.
std::string EraKeptTogether(std::string html) {
  // Only the one-byte space after the era mark is replaced, and the result no longer matches, so
  // the search moves on. Callers escape the text first; the other way round the "&" of "&nbsp;"
  // would itself be escaped.
  for (std::size_t at = 0; (at = html.find("พ.ศ. ", at)) != std::string::npos;)
    html.replace(at + std::string_view("พ.ศ.").size(), 1, "&nbsp;");
  return html;
}

// One file with nothing outside it: the style sheet is inline and the typefaces are
// asked for by name (fonts-thai-tlwg's Laksaman first, then what a reader may have).
constexpr char kStyle[] =
    R"(:root { font-family: "Laksaman", "TH Sarabun New", "Sarabun", "Garuda", "Loma", sans-serif; }
body { margin: 2rem auto; max-width: 46rem; padding: 0 1rem; color: #111; background: #fff;
       font-size: 15pt; line-height: 1.3; }
h1 { font-size: 22pt; margin: 0 0 .3rem; }
p.range { margin: 0 0 1.5rem; color: #333; }
nav ol { list-style: none; padding: 0; margin: 0 0 1.5rem; columns: 2; }
nav ol ol { columns: 1; margin: 0 0 .6rem 1.2rem; }
nav a { color: inherit; }
section.year > h2 { font-size: 20pt; margin: 1.5rem 0 .5rem; }
figure.glance { margin: 0 0 1.5rem; }
figure.glance svg { width: 100%; height: auto; }
section.month > h3 { font-size: 18pt; margin: 1.2rem 0 .6rem; padding: .2rem .5rem; background: #eef3ee;
                     border-left: 4px solid #30a14e; }
section.day { margin: 0 0 1.1rem; }
/* Tall enough for Thai marks above the line: their ink stays on the heading's own page. */
h4 { font-size: 16pt; line-height: 1.6; margin: 0 0 .15rem; border-bottom: 1px solid #999; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; }
th { text-align: left; vertical-align: baseline; white-space: nowrap; font-weight: normal; color: #555;
     width: 6.5em; padding: 0 .8rem 0 0; font-size: 12pt; line-height: 1.6; }
/* Runs of spaces stay as they were typed, as the PDF keeps them. */
td { vertical-align: baseline; padding: 0; overflow-wrap: break-word; white-space: pre-wrap; }
p.none { color: #555; }
@page {
  size: A4;
  margin: 20mm 20mm 22mm;
  @bottom-center { content: "หน้า " counter(page) " จาก " counter(pages); font-size: 10pt; color: #555; }
}
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 14pt; }
  section.year { break-before: page; }
  figure.glance { break-inside: avoid; }
  section.day { break-inside: avoid; }
  h3, h4 { break-after: avoid; }
}
)";

}  // namespace

// Builds the page as one string: head, contents list, then a section for each year with its months
// and days. Text from entries, title and author passes through MarkupEscaped before it is put
// between tags.
std::string HtmlDocument(const Document& document, const DocumentStyle& style) {
  const bool thai = style.thaiDigits;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"th\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"logbook-tool " LOGBOOK_VERSION "\">\n";
  if (!style.author.empty()) out += "<meta name=\"author\" content=\"" + MarkupEscaped(style.author) + "\">\n";
  out += "<title>" + EraKeptTogether(MarkupEscaped(document.title)) + "</title>\n<style>\n" + kStyle +
         "</style>\n</head>\n<body>\n<header>\n<h1>" + EraKeptTogether(MarkupEscaped(document.title)) +
         "</h1>\n<p class=\"range\">" + EraKeptTogether(MarkupEscaped(DocumentRange(document, thai))) +
         "</p>\n</header>\n";

  // Compares with the last year only, which gives each year once because the months are in order.
  std::vector<int> years;
  for (const DocumentMonth& month : document.months)
    if (years.empty() || years.back() != month.year) years.push_back(month.year);
  auto yearHeading = [&](int year) { return Numbers("พ.ศ. " + std::to_string(year + monthlog::kEraOffset), thai); };
  // The contents list and the month sections both take their id from here, so links and targets
  // agree. January 2026 gives "m2026-01", in plain digits even when the headings use Thai ones.
  auto monthId = [](const DocumentMonth& month) { return "m" + IsoDate(month.year, month.month, 1).substr(0, 7); };

  out += "<nav aria-label=\"สารบัญ\">\n<h2>สารบัญ</h2>\n<ol>\n";
  for (int year : years) {
    out += "<li><a href=\"#y" + std::to_string(year) + "\">" + EraKeptTogether(yearHeading(year)) + "</a>\n<ol>\n";
    for (const DocumentMonth& month : document.months)
      if (month.year == year)
        out += "<li><a href=\"#" + monthId(month) + "\">" + MarkupEscaped(ThaiMonthName(month.month)) + "</a></li>\n";
    out += "</ol></li>\n";
  }
  out += "</ol>\n</nav>\n";
  // The year and month sections below are still written, so the contents list keeps its targets.
  if (document.days.empty()) out += "<p class=\"none\">ไม่มีบันทึกในช่วงนี้</p>\n";

  std::size_t next = 0;  // the first day not yet written
  for (int year : years) {
    // "&nbsp;" is a name that HTML defines and plain SVG does not; it works in the drawing because
    // the SVG stands inside the HTML page.
    out += "<section class=\"year\" id=\"y" + std::to_string(year) + "\">\n<h2>" + EraKeptTogether(yearHeading(year)) +
           "</h2>\n<figure class=\"glance\">\n" + EraKeptTogether(YearSvg(LayOutYear(document, year, thai), true)) +
           "</figure>\n";
    for (const DocumentMonth& month : document.months) {
      if (month.year != year) continue;
      out += "<section class=\"month\" id=\"" + monthId(month) + "\">\n<h3>" +
             EraKeptTogether(MarkupEscaped(ThaiMonthHeading(month.year, month.month, thai))) + "</h3>\n";
      bool any = false;
      // `next` is never set back, so each day is written once over the whole run of years and
      // months. A day out of order, or in a month missing from document.months, would stop it
      // there, and the days after it would not be written.
      for (; next < document.days.size() && document.days[next].date.year == month.year &&
             document.days[next].date.month == month.month;
           ++next) {
        const DocumentDay& day = document.days[next];
        any = true;
        // Serves as the section's id and as the machine-readable date, so it stays in ISO form
        // beside the Thai heading.
        const std::string iso = IsoDate(day.date.year, day.date.month, day.date.day);
        out += "<section class=\"day\" id=\"d" + iso + "\">\n<h4><time datetime=\"" + iso + "\">" +
               EraKeptTogether(MarkupEscaped(ThaiDayHeading(day.date, thai))) + "</time></h4>\n<table>\n";
        bool row = false;
        for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
          const std::string& entry = day.entries[static_cast<std::size_t>(slot - 1)];
          if (entry.empty() && !style.allSlots) continue;
          row = true;
          out += "<tr><th scope=\"row\">" + SlotTimes(slot, thai) + "</th><td>" + MarkupEscaped(entry) + "</td></tr>\n";
        }
        // Reached by a day without entries when empty slots are not shown; the table then still
        // has one row.
        if (!row) out += "<tr><td class=\"none\">ไม่มีบันทึก</td></tr>\n";
        out += "</table>\n</section>\n";
      }
      // Covers a month that was read but gave no days to the document.
      if (!any) out += "<p class=\"none\">ไม่มีบันทึกในเดือนนี้</p>\n";
      out += "</section>\n";
    }
    out += "</section>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace tool
