/*
 * Converts between the raw bytes of a month file and day records, and works out month, year and
 * day count from a file name. Reading goes from ReadDays through ReadDay to DayRecordFromBytes,
 * while PutDayRecord goes the other way through DayRecordBytes. ParseMonthFileName is
 * ReadMonthFileName with its parts turned into display texts. No state is kept between calls, and
 * only MonthFileExists touches the disk.
 */
#include "monthlog/month_file.h"

#include <string>

#include <algorithm>
#include <cstring>

namespace monthlog {
namespace {

struct SlotLabel {
  std::string_view from;
  std::string_view to;
};
// The last slot is the night; its start is written as 24.00.
// clang-format off
constexpr std::array<SlotLabel, kSlotCount> SlotLabels{{
    {"06.00", "07.59"}, {"08.00", "09.59"}, {"10.00", "11.59"}, {"12.00", "13.59"},
    {"14.00", "15.59"}, {"16.00", "17.59"}, {"18.00", "19.59"}, {"20.00", "21.59"},
    {"22.00", "23.59"}, {"24.00", "05.59"},
}};
// clang-format on

// Leading blanks are skipped; anything but an unbroken run of digits up to the end
// (including nothing at all) is not a number and counts as 0.
int WholeNumberOrZero(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    // Cannot overflow here: the one caller passes at most four characters, so the value stays
    // within 9999 and still fits 16 bits once the era offset is added.
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

gfx::ByteString<130> DecimalText(unsigned value) {
  return gfx::ByteString<130>(gfx::AsciiBytes(std::to_string(value)));
}

}  // namespace

DayRecord DayRecordFromBytes(std::span<const std::uint8_t, kDayRecordBytes> bytes) {
  DayRecord record;
  std::memcpy(&record, bytes.data(), kDayRecordBytes);
  // Writes the capped size back into the length byte, so a stored length of 200 becomes 130 and
  // DayRecordBytes would write 130 too.
  for (SlotEntry& entry : record.slots) entry.length = static_cast<std::uint8_t>(entry.size());
  return record;
}

std::array<std::uint8_t, kDayRecordBytes> DayRecordBytes(const DayRecord& record) {
  std::array<std::uint8_t, kDayRecordBytes> bytes{};
  std::memcpy(bytes.data(), &record, kDayRecordBytes);
  return bytes;
}

LookedDay ReadDay(std::span<const std::uint8_t, kDayRecordBytes> bytes) {
  LookedDay day{DayRecordFromBytes(bytes), 0};
  // Damage is looked for in the raw bytes because the record's own lengths are already capped. The
  // third slot (s = 2) has its length byte at offset 262 and sets mask value 4.
  for (int s = 0; s < kSlotCount; ++s)
    if (bytes[static_cast<std::size_t>(s) * sizeof(SlotEntry)] > SlotEntry::kCapacity) day.damagedSlots |= 1u << s;
  return day;
}

std::vector<LookedDay> ReadDays(std::span<const std::uint8_t> file, int mostDays) {
  // The division drops an incomplete record at the end: 3000 bytes give 2 days. A negative limit
  // counts as 0.
  const std::size_t whole = std::min(file.size() / kDayRecordBytes, static_cast<std::size_t>(std::max(mostDays, 0)));
  std::vector<LookedDay> days;
  days.reserve(whole);
  for (std::size_t d = 0; d < whole; ++d)
    days.push_back(ReadDay(file.subspan(d * kDayRecordBytes).first<kDayRecordBytes>()));
  return days;
}

int FilledSlots(const LookedDay& day) {
  return static_cast<int>(
      std::ranges::count_if(day.record.slots, [](const SlotEntry& entry) { return !entry.empty(); }));
}

void PutDayRecord(std::span<std::uint8_t> file, int dayIndex, const DayRecord& record) {
  const auto bytes = DayRecordBytes(record);
  // The file must already reach past this day, as subspan checks nothing: index 2 fills bytes 2620
  // to 3929.
  std::ranges::copy(bytes, file.subspan(static_cast<std::size_t>(dayIndex) * kDayRecordBytes, kDayRecordBytes).begin());
}

void FebruaryDays(std::int16_t yearBE, std::int16_t& days) {
  // The leap rule needs the Common Era year: 2567 becomes 2024 and gives 29 days, 2443 becomes
  // 1900 and gives 28.
  const int year = yearBE - kEraOffset;
  days = 28;
  if ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) days = 29;
}

MonthFileNameParts ReadMonthFileName(std::span<const std::uint8_t> name) {
  MonthFileNameParts parts;
  // The year is characters four to seven; whatever follows is ignored. A name of three characters
  // or fewer yields year 0, hence 543.
  const std::span<const std::uint8_t> year =
      name.size() > 3 ? name.subspan(3, std::min<std::size_t>(4, name.size() - 3)) : std::span<const std::uint8_t>{};
  parts.yearBE = static_cast<std::int16_t>(WholeNumberOrZero(year) + kEraOffset);
  parts.yearText = DecimalText(static_cast<unsigned>(parts.yearBE));  // 543 at least

  std::array<std::uint8_t, 3> code{};
  const std::size_t codeLength = std::min<std::size_t>(3, name.size());
  std::copy_n(name.begin(), codeLength, code.begin());
  UpcaseAscii(std::span<std::uint8_t>(code.data(), codeLength));
  const std::string_view codeText(reinterpret_cast<const char*>(code.data()), codeLength);

  for (std::size_t i = 0; i < MonthCodes.size(); ++i) {
    if (MonthCodes[i].code != codeText) continue;
    parts.month = static_cast<std::uint8_t>(i + 1);
    std::int16_t days = MonthCodes[i].days;
    // Needs yearBE set above. An unreadable year counts as year 0, which divides by 400, so
    // February then gets 29 days although the name is not valid.
    if (i == 1) FebruaryDays(parts.yearBE, days);
    parts.days = days;
    break;
  }
  return parts;
}

void GetSlotLabels(std::int16_t slot, gfx::ByteString<130>& fromText, gfx::ByteString<130>& toText) {
  if (slot < 1 || slot > kSlotCount) return;
  const SlotLabel& label = SlotLabels[static_cast<std::size_t>(slot - 1)];
  fromText.Assign(gfx::AsciiBytes(label.from));
  toText.Assign(gfx::AsciiBytes(label.to));
}

bool MonthFileExists(platform::DosFile& file) {
  file.Reset(kDayRecordBytes, platform::FileAccess::ReadWrite, platform::Io::Unchecked);
  if (platform::IoResult() != 0) return false;
  file.Close(platform::Io::Checked);
  return true;
}

void ParseMonthFileName(std::span<const std::uint8_t> name, gfx::ByteString<130>& monthName,
                        gfx::ByteString<130>& yearText, std::int16_t& days) {
  MonthFileNameParts parts = ReadMonthFileName(name);
  yearText = parts.yearText;
  if (parts.days) days = *parts.days;
  // valid() also guarantees that month is set before it is dereferenced. A good code with a bad
  // year still delivers days, but gets the invalid mark as its name.
  if (parts.valid())
    monthName.Assign(MonthCodes[*parts.month - 1].name);
  else
    monthName.Assign(InvalidMonthMark);
}

}  // namespace monthlog
