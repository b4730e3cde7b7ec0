#pragma once
// What the month-file subcommands share: month file names and dates, reading and
// writing whole files, the text conversions, CSV and JSON.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "result.h"
#include "monthlog/month_file.h"
#include "monthlog/month_folder.h"

namespace tool {

// A month file name as the program makes it: month code, four-digit Common Era year,
// ".DTA" (DOS names, so any case).
struct MonthName {
  int month = 0;  // 1-12
  int year = 0;   // Common Era
  int days = 0;
  std::string canonical;  // "JAN1995.DTA"
};
std::optional<MonthName> ParseMonthName(std::string_view fileName);

std::string BaseName(const std::string& path);
std::string IsoDate(int year, int month, int day);
// "06.00-07.59" for slot 1.
std::string SlotRange(int slot);
std::string SlotFrom(int slot);
std::string SlotTo(int slot);

// A month file's bytes as a reader takes them: with the record of a journal that a
// write-back left beside it in its place (the file itself is not written).
FileBytes ReadMonthBytes(const std::string& path, std::size_t limit = monthlog::kLargestMonthBytes);

// A month file read for its entries: the days that are both in the file and in the
// month. What does not fit that is told in `warnings`.
struct LoadedMonth {
  MonthName name;
  std::vector<monthlog::LookedDay> days;
  std::vector<std::string> warnings;
};
// Reads no more than the largest month holds. The failure is the file that cannot be
// used at all; it is refused when the entry is no month file at all (a directory, a
// FIFO, a device, too large) and then reads "not a month file: PATH is a directory".
Result<LoadedMonth> LoadMonthFile(const std::string& path);
// The text of slot `slot` (1-10) of day `day` (from 1) of a loaded month.
std::span<const std::uint8_t> EntryOf(const LoadedMonth& month, int day, int slot);
// The codes of a text that have no character, as "201, 255"; empty when there are none.
std::string CodesWithoutCharacter(std::span<const std::uint8_t> text);

// A UTF-8 text in the program's code, or why it cannot be; Thai marks typed in any of
// the orders that look alike are stored in the line editor's.
using Encoded = Result<std::vector<std::uint8_t>>;
Encoded EncodeText(std::string_view utf8, std::size_t limit = 130);

// The widest entry the day page shows: day entry's line editor starts the pen at x 78
// and keeps a byte only while the pen after it stays at or left of x 625.
inline constexpr int kDayPageCells = (625 - 78) / 8;
static_assert(kDayPageCells == 68);
// The cells a text in the program's code takes on the screen (marks take none).
int TextCells(std::span<const std::uint8_t> code);

// RFC 4180 quoting, when the field needs it.
std::string CsvField(std::string_view text);
struct CsvRecord {
  int line = 0;  // where the record starts, from 1
  std::vector<std::string> fields;
};
// Records of a CSV text; the failure says where it stopped when the text is not CSV.
using CsvTable = Result<std::vector<CsvRecord>>;
CsvTable ParseCsv(std::string_view text);

// A text as a JSON string, quotes and all.
std::string JsonString(std::string_view text);

}  // namespace tool
