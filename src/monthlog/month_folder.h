#pragma once
// The month files of the folder seen as a calendar: which months have a file, in date
// order, and their days read for looking only. Nothing here writes, and nothing here
// touches the pending I/O status of the screen that asks.

#include <compare>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/byte_string.h"
#include "monthlog/month_file.h"

namespace monthlog {

// A calendar month of the Common Era.
struct MonthKey {
  int year = 0;   // 1000-9999
  int month = 0;  // 1-12
  auto operator<=>(const MonthKey&) const = default;
};

// The month a file name stands for when it is a name the month chooser builds: a
// month code, a four-digit year from 1000 and ".DTA", in any case.
std::optional<MonthKey> MonthOfFileName(std::span<const std::uint8_t> name);
std::optional<MonthKey> MonthOfFileName(std::string_view name);
// "JAN2026" (code and year, as typed in the chooser) and "JAN2026.DTA".
gfx::ByteString<7> MonthCodeText(MonthKey month);
gfx::ByteString<130> MonthFileNameOf(MonthKey month);

MonthKey NextMonth(MonthKey month);
MonthKey PreviousMonth(MonthKey month);
int DaysIn(MonthKey month);
// 0 = Sunday, for day 1-31 of the month (Gregorian calendar).
int WeekdayOf(MonthKey month, int day);

// The month of the system date; none when its year cannot be written in four digits.
std::optional<MonthKey> ThisMonth();
// The system date's day of the month.
int TodaysDay();

// The order in which the chooser lists the folder's files: month files by year, then
// month; every other name after them, alphabetically.
bool ListedBefore(std::string_view a, std::string_view b);

// A month file of a folder: the month and the name it has there.
struct MonthFileEntry {
  MonthKey month;
  std::string name;
  bool regularFile = true;  // false: a directory, FIFO, device or dead link of that name
};
// The entries of folder `dir` named as month files, in any case, in calendar order; two
// names of one month (JAN2026.DTA, jan2026.dta) by name, so the upper-case one, which
// the program opens, comes first. None when the folder cannot be read (errno tells why).
std::optional<std::vector<MonthFileEntry>> MonthEntriesIn(const std::string& dir);
// Those of them that are regular files (or links to one).
std::vector<MonthFileEntry> MonthFilesIn(const std::string& dir);
// The months of the current folder's month files, in date order.
std::vector<MonthKey> MonthFilesInFolder();

// One month's days as far as the file holds them whole: a short file gives fewer days,
// and records after the month's last day are not read.
struct MonthPages {
  std::vector<LookedDay> days;
};
// None when the file is missing, a directory, or cannot be read.
std::optional<MonthPages> ReadMonthForLooking(std::string_view fileName, int mostDays);

}  // namespace monthlog
