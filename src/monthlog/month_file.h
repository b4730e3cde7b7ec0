#pragma once
// The month file and the calendar that goes with it: one file per month, named by month
// code and Common Era year, holding one fixed-size record per day; years are shown in
// the Buddhist Era.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gfx/byte_string.h"
#include "monthlog/texts.h"
#include "platform/dos_file.h"

namespace monthlog {

inline constexpr int kSlotCount = 10;
inline constexpr int kMostDaysOfAnyMonth = 31;
inline constexpr int kEraOffset = 543;  // Buddhist Era = Common Era + 543
inline constexpr std::int16_t kSmallestYearBE = 1000 + kEraOffset;

// One time slot's text in its stored form: a length byte and up to 130 bytes.
using SlotEntry = gfx::ByteString<130>;
static_assert(sizeof(SlotEntry) == 131);

// One day of a month file; record k (from 0) of the file is day k + 1.
struct DayRecord {
  std::array<SlotEntry, kSlotCount> slots{};
};
static_assert(sizeof(DayRecord) == 1310);
inline constexpr std::size_t kDayRecordBytes = sizeof(DayRecord);

inline constexpr std::size_t kLargestMonthBytes = kMostDaysOfAnyMonth * kDayRecordBytes;

// A record as the file holds it. A length byte above 130 is taken as 130, so nothing
// that later reads the record can run past an entry.
DayRecord DayRecordFromBytes(std::span<const std::uint8_t, kDayRecordBytes> bytes);
std::array<std::uint8_t, kDayRecordBytes> DayRecordBytes(const DayRecord& record);

// A day as every reader takes it. A slot whose length byte is past 130 is damaged: its
// first 130 bytes are its text, shown and searched like any other, and the mask tells
// it apart for those that report or mark it.
struct LookedDay {
  DayRecord record;
  std::uint16_t damagedSlots = 0;  // bit s - 1 for slot s
};
LookedDay ReadDay(std::span<const std::uint8_t, kDayRecordBytes> bytes);
// The whole records of a month file's bytes, no more than `mostDays`.
std::vector<LookedDay> ReadDays(std::span<const std::uint8_t> file, int mostDays);
// Slots of a day that hold a text, damaged ones included.
int FilledSlots(const LookedDay& day);

// Puts a record in its place (day index from 0) among a month file's bytes, which hold
// that day. The one way a record enters a month that is built in memory.
void PutDayRecord(std::span<std::uint8_t> file, int dayIndex, const DayRecord& record);

struct MonthCode {
  std::string_view code;                 // three upper-case ASCII letters
  std::uint8_t days = 0;                 // 0 for February, whose days depend on the year
  std::span<const std::uint8_t> name{};  // in the program's character code
};

// January first.
// clang-format off
inline constexpr std::array<MonthCode, 12> MonthCodes{{
    {"JAN", 31, texts::kJanuary.view()},   {"FEB", 0, texts::kFebruary.view()},
    {"MAR", 31, texts::kMarch.view()},     {"APR", 30, texts::kApril.view()},
    {"MAY", 31, texts::kMay.view()},       {"JUN", 30, texts::kJune.view()},
    {"JUL", 31, texts::kJuly.view()},      {"AUG", 31, texts::kAugust.view()},
    {"SEP", 30, texts::kSeptember.view()}, {"OCT", 31, texts::kOctober.view()},
    {"NOV", 30, texts::kNovember.view()},  {"DEC", 31, texts::kDecember.view()},
}};
// clang-format on

inline constexpr std::span<const std::uint8_t> InvalidMonthMark = texts::kInvalidMonthMark.view();

// 28, or 29 in a Gregorian leap year.
void FebruaryDays(std::int16_t yearBE, std::int16_t& days);

// A month file name read into its parts. `month` (1-12) and `days` are set when the
// first three characters are a month code; the name is valid when, in addition, the
// year is a whole number of at least 1000.
struct MonthFileNameParts {
  std::optional<std::uint8_t> month;
  std::optional<std::int16_t> days;
  std::int16_t yearBE = 0;
  gfx::ByteString<130> yearText;  // yearBE in decimal, always set
  bool valid() const { return month.has_value() && yearBE >= kSmallestYearBE; }
};
MonthFileNameParts ReadMonthFileName(std::span<const std::uint8_t> name);

// The month name (InvalidMonthMark for a name that is not a valid month), the
// Buddhist-era year text, and the days of the month; days is left alone for a name
// whose code is not a month.
void ParseMonthFileName(std::span<const std::uint8_t> name, gfx::ByteString<130>& monthName,
                        gfx::ByteString<130>& yearText, std::int16_t& days);

// Slot 1-10; any other slot leaves both texts as they were.
void GetSlotLabels(std::int16_t slot, gfx::ByteString<130>& fromText, gfx::ByteString<130>& toText);

// a-z become A-Z; every other byte, the national script included, stays.
constexpr void UpcaseAscii(std::span<std::uint8_t> text) {
  for (std::uint8_t& code : text)
    if (code >= 'a' && code <= 'z') code = static_cast<std::uint8_t>(code - 32);
}
template <std::size_t N>
constexpr void UpcaseAscii(gfx::ByteString<N>& text) {
  UpcaseAscii(std::span<std::uint8_t>(text.bytes.data(), text.size()));
}

// True when the file, already bound to its name, opens for reading and writing; a file
// that is missing, read-only or otherwise refused counts as missing, and the refusal
// does not stay behind as a pending I/O status.
bool MonthFileExists(platform::DosFile& file);

}  // namespace monthlog
