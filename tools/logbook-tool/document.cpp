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

int DaysIn(int year, int month) {
  return static_cast<int>(static_cast<unsigned>(
      std::chrono::year_month_day_last(std::chrono::year(year), std::chrono::month_day_last(std::chrono::month(month)))
          .day()));
}

// The program's own wording of the month and weekday names, so the document and the
// screens name them alike.
std::string MonthNameThai(int month) {
  namespace t = monthlog::texts;
  const std::span<const std::uint8_t> names[] = {t::kJanuary.view(), t::kFebruary.view(), t::kMarch.view(),
                                                 t::kApril.view(),   t::kMay.view(),      t::kJune.view(),
                                                 t::kJuly.view(),    t::kAugust.view(),   t::kSeptember.view(),
                                                 t::kOctober.view(), t::kNovember.view(), t::kDecember.view()};
  return gfx::DecodeToUtf8(names[month - 1]);
}

std::string WeekdayThai(const CivilDate& date) {
  namespace t = shell::texts;
  const std::span<const std::uint8_t> names[] = {t::kSunday.view(),    t::kMonday.view(),   t::kTuesday.view(),
                                                 t::kWednesday.view(), t::kThursday.view(), t::kFriday.view(),
                                                 t::kSaturday.view()};
  const std::chrono::sys_days days{std::chrono::year(date.year) /
                                   std::chrono::month(static_cast<unsigned>(date.month)) /
                                   std::chrono::day(static_cast<unsigned>(date.day))};
  return gfx::DecodeToUtf8(names[std::chrono::weekday(days).c_encoding()]);
}

std::string MonthYearThai(const DocumentMonth& month) {
  return MonthNameThai(month.month) + " พ.ศ. " + std::to_string(month.year + monthlog::kEraOffset);
}

struct Found {
  MonthName name;
  std::string path;
};

// The month files of a folder, as the program would list them (names in any case).
void ScanFolder(const std::string& folder, std::vector<Found>& found, std::vector<std::string>& problems) {
  const auto entries = monthlog::MonthEntriesIn(folder);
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

std::optional<CivilDate> ParseIsoDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  CivilDate date{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)), std::stoi(text.substr(8, 2))};
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > DaysIn(date.year, date.month))
    return std::nullopt;
  return date;
}

std::string ThaiDayHeading(const CivilDate& date) {
  return WeekdayThai(date) + "ที่ " + std::to_string(date.day) + " " + MonthNameThai(date.month) + " พ.ศ. " +
         std::to_string(date.year + monthlog::kEraOffset);
}

std::string SlotTimes(int slot) { return SlotFrom(slot) + "–" + SlotTo(slot); }

Collected CollectDocument(const DocumentRequest& request) {
  Collected result;
  const bool ranged = request.from || request.to;
  std::vector<Found> found;
  std::vector<std::string> folders;
  for (const std::string& operand : request.operands) {
    std::error_code error;
    // Something with a month's name is a month file, whatever it turns out to be.
    const std::optional<MonthName> name = ParseMonthName(BaseName(operand));
    const bool folder = !name && fs::is_directory(operand, error);
    if (folder) {
      folders.push_back(operand);
    } else if (ranged) {
      // The months around a file are the ones beside it.
      if (!fs::exists(operand, error)) {
        result.problems.push_back(operand + ": no such file or folder");
        continue;
      }
      const fs::path parent = fs::path(operand).parent_path();
      folders.push_back(parent.empty() ? "." : parent.string());
    } else {
      // LoadMonthFile says why a name is not a month's.
      found.push_back({name.value_or(MonthName{}), operand});
    }
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders) ScanFolder(folder, found, result.problems);

  if (ranged) {
    const int first = request.from ? request.from->year * 12 + request.from->month : 0;
    const int last = request.to ? request.to->year * 12 + request.to->month : 1 << 30;
    std::erase_if(found, [&](const Found& f) {
      const int at = f.name.year * 12 + f.name.month;
      return at < first || at > last;
    });
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::pair(a.name.year, a.name.month) < std::pair(b.name.year, b.name.month);
  });
  // The same file named twice is read once; two files of one month are both a mistake
  // of the folder, told, and the first in name order is used.
  std::map<std::pair<int, int>, std::string> monthPaths;
  std::vector<std::string> readPaths;
  for (const Found& f : found) {
    std::error_code error;
    const fs::path same = fs::weakly_canonical(f.path, error);
    const std::string key = error ? f.path : same.string();
    if (std::find(readPaths.begin(), readPaths.end(), key) != readPaths.end()) continue;
    readPaths.push_back(key);
    Result<LoadedMonth> loaded = LoadMonthFile(f.path);
    if (!loaded.ok()) {
      result.problems.push_back(loaded.failure().refused ? loaded.message() : f.path + ": " + loaded.message());
      continue;
    }
    const LoadedMonth& month = loaded.value();
    const auto [slot, fresh] = monthPaths.emplace(std::pair(month.name.year, month.name.month), f.path);
    if (!fresh) {
      result.problems.push_back(f.path + ": holds the same month as " + slot->second + "; left out");
      continue;
    }
    for (const std::string& warning : month.warnings) result.problems.push_back(f.path + ": " + warning);
    result.document.months.push_back({month.name.year, month.name.month});
    for (int day = 1; day <= static_cast<int>(month.days.size()); ++day) {
      const CivilDate date{month.name.year, month.name.month, day};
      if ((request.from && date < *request.from) || (request.to && date > *request.to)) continue;
      DocumentDay shown{date, {}};
      bool any = false;
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const auto text = EntryOf(month, day, slot);
        if (text.empty()) continue;
        if (const std::string lost = CodesWithoutCharacter(text); !lost.empty())
          result.problems.push_back(f.path + ": day " + std::to_string(day) + ", " + SlotRange(slot) +
                                    ": codes with no character, written as U+FFFD: " + lost);
        shown.entries[static_cast<std::size_t>(slot - 1)] = gfx::DecodeToUtf8(text);
        any = true;
      }
      if (any || request.allDays) result.document.days.push_back(std::move(shown));
    }
  }
  if (result.document.months.empty()) {
    result.status = Failure{ranged ? "no month file holds a day of that range" : "no month file could be read"};
    return result;
  }
  const DocumentMonth& firstMonth = result.document.months.front();
  const DocumentMonth& lastMonth = result.document.months.back();
  result.document.title = "บันทึกประจำวัน ";
  if (lastMonth.year != firstMonth.year)
    result.document.title += MonthYearThai(firstMonth) + " – " + MonthYearThai(lastMonth);
  else if (lastMonth.month != firstMonth.month)
    result.document.title += MonthNameThai(firstMonth.month) + " – " + MonthYearThai(lastMonth);
  else
    result.document.title += MonthYearThai(firstMonth);
  return result;
}

namespace {

std::string Escaped(const std::string& text) {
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

// One file with nothing outside it: the style sheet is inline and the typefaces are
// asked for by name (fonts-thai-tlwg's Laksaman first, then what a reader may have).
constexpr char kStyle[] =
    R"(:root { font-family: "Laksaman", "TH Sarabun New", "Sarabun", "Garuda", "Loma", sans-serif; }
body { margin: 2rem auto; max-width: 46rem; padding: 0 1rem; color: #111; background: #fff;
       font-size: 15pt; line-height: 1.3; }
h1 { font-size: 20pt; margin: 0 0 1rem; }
section.day { margin: 0 0 1.1rem; }
/* Tall enough for Thai marks above the line: their ink stays on the heading's own page. */
h2 { font-size: 16pt; line-height: 1.6; margin: 0 0 .15rem; border-bottom: 1px solid #999; }
table { border-collapse: collapse; width: 100%; table-layout: fixed; }
th { text-align: left; vertical-align: baseline; white-space: nowrap; font-weight: normal; color: #555;
     width: 6.5em; padding: 0 .8rem 0 0; font-size: 12pt; line-height: 1.6; }
td { vertical-align: baseline; padding: 0; overflow-wrap: break-word; }
p.none { color: #555; }
@page {
  size: A4;
  margin: 20mm 20mm 22mm;
  @bottom-center { content: "หน้า " counter(page) " จาก " counter(pages); font-size: 10pt; color: #555; }
}
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 14pt; }
  section.day { break-inside: avoid; }
  h2 { break-after: avoid; }
}
)";

}  // namespace

std::string HtmlDocument(const Document& document) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"th\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"logbook-tool " LOGBOOK_VERSION "\">\n<title>" +
      Escaped(document.title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n<h1>" +
      Escaped(document.title) + "</h1>\n";
  if (document.days.empty()) out += "<p class=\"none\">ไม่มีบันทึกในช่วงนี้</p>\n";
  for (const DocumentDay& day : document.days) {
    const std::string iso = IsoDate(day.date.year, day.date.month, day.date.day);
    out += "<section class=\"day\" id=\"d" + iso + "\">\n<h2><time datetime=\"" + iso + "\">" +
           Escaped(ThaiDayHeading(day.date)) + "</time></h2>\n<table>\n";
    for (int slot = 1; slot <= monthlog::kSlotCount; ++slot)
      out += "<tr><th scope=\"row\">" + SlotTimes(slot) + "</th><td>" +
             Escaped(day.entries[static_cast<std::size_t>(slot - 1)]) + "</td></tr>\n";
    out += "</table>\n</section>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace tool
