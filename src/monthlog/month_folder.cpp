/*
 * Turns month file names into calendar keys and back, steps and measures months, and lists a
 * folder's month files by date. Names pass through MonthOfFileName, so listing, sorting and search
 * agree on what counts as a month file. MonthEntriesIn does the folder reading, and the two
 * narrower lists are cut from its sorted result. ReadMonthForLooking loads one file and lays a
 * pending journal over the bytes in memory before they are split into days.
 */
#include "monthlog/month_folder.h"
#include "monthlog/month_journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/dos_file.h"
#include "platform/posix_io.h"
#include "platform/timing.h"

namespace monthlog {
namespace {

constexpr std::string_view kMonthExtension = ".DTA";
// Three letters of month code and four digits of year.
constexpr std::size_t kCodeAndYear = 7;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

}  // namespace

std::optional<MonthKey> MonthOfFileName(std::string_view name) {
  // The exact length comes first, because the indexing below relies on all 11 characters being
  // there.
  if (name.size() != kCodeAndYear + kMonthExtension.size()) return std::nullopt;
  for (std::size_t i = 0; i < kMonthExtension.size(); ++i)
    if (Upper(name[kCodeAndYear + i]) != kMonthExtension[i]) return std::nullopt;
  // The name reader would skip blanks before the year; a file the chooser made has none.
  for (std::size_t i = 3; i < kCodeAndYear; ++i)
    if (name[i] < '0' || name[i] > '9') return std::nullopt;
  const MonthFileNameParts parts = ReadMonthFileName(gfx::AsciiBytes(name));
  if (!parts.valid()) return std::nullopt;
  // The name reader counts years kEraOffset ahead of the Common Era; DaysIn adds the same offset
  // back.
  return MonthKey{parts.yearBE - kEraOffset, *parts.month};
}

std::optional<MonthKey> MonthOfFileName(std::span<const std::uint8_t> name) {
  return MonthOfFileName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

gfx::ByteString<7> MonthCodeText(MonthKey month) {
  // The month must be 1-12, since it indexes the table unchecked, and the year needs four digits
  // to fill the seven characters.
  const std::string text =
      std::string(MonthCodes[static_cast<std::size_t>(month.month - 1)].code) + std::to_string(month.year);
  return gfx::ByteString<7>(gfx::AsciiBytes(text));
}

gfx::ByteString<130> MonthFileNameOf(MonthKey month) {
  gfx::ByteString<130> name(MonthCodeText(month).view());
  name.Append(gfx::AsciiBytes(kMonthExtension));
  return name;
}

MonthKey NextMonth(MonthKey month) {
  return month.month == 12 ? MonthKey{month.year + 1, 1} : MonthKey{month.year, month.month + 1};
}

MonthKey PreviousMonth(MonthKey month) {
  return month.month == 1 ? MonthKey{month.year - 1, 12} : MonthKey{month.year, month.month - 1};
}

int DaysIn(MonthKey month) {
  const MonthCode& code = MonthCodes[static_cast<std::size_t>(month.month - 1)];
  // A table entry of 0 marks the month whose length depends on the year.
  if (code.days != 0) return code.days;
  std::int16_t days = 28;
  FebruaryDays(static_cast<std::int16_t>(month.year + kEraOffset), days);
  return days;
}

int WeekdayOf(MonthKey month, int day) {
  // Sakamoto's rule: January and February count as months of the year before.
  static constexpr std::array<int, 12> kOffsets = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y = month.month < 3 ? month.year - 1 : month.year;
  // For 1 January 2026, y is 2025: 2025 + 506 - 20 + 5 + 0 + 1 = 2517, and 2517 % 7 = 4, a
  // Thursday.
  return (y + y / 4 - y / 100 + y / 400 + kOffsets[static_cast<std::size_t>(month.month - 1)] + day) % 7;
}

std::optional<MonthKey> ThisMonth() {
  const platform::DosDate date = platform::GetDate();
  if (date.year < 1000 || date.year > 9999 || date.month < 1 || date.month > 12) return std::nullopt;
  return MonthKey{date.year, date.month};
}

int TodaysDay() { return platform::GetDate().day; }

bool ListedBefore(std::string_view a, std::string_view b) {
  const std::optional<MonthKey> ma = MonthOfFileName(a);
  const std::optional<MonthKey> mb = MonthOfFileName(b);
  // Equal months fall back to the names, so two spellings of one month still have a fixed order.
  if (ma && mb) return *ma != *mb ? *ma < *mb : a < b;
  if (ma || mb) return ma.has_value();
  return a < b;
}

std::optional<std::vector<MonthFileEntry>> MonthEntriesIn(const std::string& dir) {
  const auto listed = platform::posix::ListFolder(dir);
  // An unreadable folder stays distinct from one without month files, which gives an empty list.
  if (!listed) return std::nullopt;
  std::vector<MonthFileEntry> entries;
  for (const platform::posix::FolderEntry& entry : *listed)
    if (const auto month = MonthOfFileName(std::string_view(entry.name)))
      entries.push_back({*month, entry.name, entry.kind == platform::posix::EntryKind::RegularFile});
  std::ranges::sort(entries, [](const MonthFileEntry& a, const MonthFileEntry& b) {
    return a.month != b.month ? a.month < b.month : a.name < b.name;
  });
  return entries;
}

std::vector<MonthFileEntry> MonthFilesIn(const std::string& dir) {
  // Here an unreadable folder counts as an empty one.
  std::vector<MonthFileEntry> files = MonthEntriesIn(dir).value_or(std::vector<MonthFileEntry>{});
  std::erase_if(files, [](const MonthFileEntry& entry) { return !entry.regularFile; });
  return files;
}

std::vector<MonthKey> MonthFilesInFolder() {
  std::vector<MonthKey> months;
  for (const MonthFileEntry& entry : MonthFilesIn(".")) months.push_back(entry.month);
  // unique drops only neighbours; the sort by month has already put JAN2026.DTA and jan2026.dta
  // side by side.
  months.erase(std::unique(months.begin(), months.end()), months.end());
  return months;
}

std::optional<MonthPages> ReadMonthForLooking(std::string_view fileName, int mostDays) {
  // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
  const std::size_t most = static_cast<std::size_t>(std::max(mostDays, 0)) * kDayRecordBytes;
  std::optional<std::vector<std::uint8_t>> bytes = platform::ReadFileQuietly(fileName, most);
  if (!bytes) return std::nullopt;
  // This must come before ReadDays, or a torn record would be shown as it stands on the disk.
  ApplyPendingJournal(PendingJournal(".", fileName), fileName, *bytes);
  return MonthPages{ReadDays(*bytes, mostDays)};
}

}  // namespace monthlog
