/*
 * Checks how a month file's name and bytes are turned into calendar data and records and back. A
 * name yields a month, a day count and a Buddhist year text, and the same name rules then feed the
 * month name or an invalid mark. On the byte side, a record goes to its fixed layout and back,
 * first alone and then within a whole month held in memory. These tests need no disk; the last one
 * works in a temporary directory and also watches the pending I/O status.
 */
#include "monthlog/month_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos_test_support.h"

namespace monthlog {
namespace {

// Copies the bytes into a string because spans have no equality operator to compare them with a
// literal.
std::string AsText(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The parts are judged separately, so an invalid name can still carry a month and a day count. The
// year text is the number read plus 543: JAN0999 gives 999 + 543 = 1542 and is invalid although
// January and its 31 days are known. Where no number can be read the year counts as 0, which
// leaves "543".
TEST(MonthFileName, CalendarCases) {
  struct Case {
    const char* name;
    bool valid;
    int month;  // 0: not a month code
    int days;   // -1: left unset
    const char* yearText;
  } cases[] = {
      {"JAN1995.DTA", true, 1, 31, "2538"},
      {"jan1995.dta", true, 1, 31, "2538"},
      {"FeB2000.DTA", true, 2, 29, "2543"},
      {"FEB1900.DTA", true, 2, 28, "2443"},
      {"FEB1996.DTA", true, 2, 29, "2539"},
      {"FEB1995.DTA", true, 2, 28, "2538"},
      {"APR2024.DTA", true, 4, 30, "2567"},
      {"DEC9999.DTA", true, 12, 31, "10542"},
      {"XYZ1995.DTA", false, 0, -1, "2538"},
      {"JAN0999.DTA", false, 1, 31, "1542"},
      {"FEB0999.DTA", false, 2, 28, "1542"},
      {"JAN1000.DTA", true, 1, 31, "1543"},
      {"JAN95.DTA", false, 1, 31, "543"},     // "95.D" is not a number
      {"JAN 995.DTA", false, 1, 31, "1538"},  // leading blank skipped
      {"JAN199 .DTA", false, 1, 31, "543"},   // a trailing blank is not
      {"JAN", false, 1, 31, "543"},
      {"JA", false, 0, -1, "543"},
      {"", false, 0, -1, "543"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonthFileNameParts parts = ReadMonthFileName(gfx::AsciiBytes(c.name));
    EXPECT_EQ(parts.valid(), c.valid);
    // An absent month or day count is mapped to a value no real one has, so that absence can stand
    // in the same table.
    EXPECT_EQ(parts.month.value_or(0), c.month);
    EXPECT_EQ(parts.days.value_or(-1), c.days);
    EXPECT_EQ(AsText(parts.yearText.view()), c.yearText);
  }
}

TEST(MonthFileName, ParseGivesTheNameOrTheInvalidMark) {
  struct Case {
    const char* name;
    std::span<const std::uint8_t> monthName;
    std::int16_t days;  // starts at 99
  } cases[] = {
      {"JAN1995.DTA", MonthCodes[0].name, 31}, {"dec2026.dta", MonthCodes[11].name, 31},
      {"XYZ1995.DTA", InvalidMonthMark, 99},   {"JAN0999.DTA", InvalidMonthMark, 31},
      {"JAN95.DTA", InvalidMonthMark, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::ByteString<130> monthName, yearText;
    // Set afresh for every name, so a 99 left afterwards shows that the parser did not write the
    // day count. This happens for XYZ, which has no month, but not for JAN0999, where the year
    // alone is wrong.
    std::int16_t days = 99;
    ParseMonthFileName(gfx::AsciiBytes(c.name), monthName, yearText, days);
    EXPECT_EQ(AsText(monthName.view()), AsText(c.monthName));
    EXPECT_EQ(days, c.days);
  }
  EXPECT_EQ(InvalidMonthMark.size(), 10u);
  for (const auto& month : MonthCodes) EXPECT_FALSE(month.name.empty()) << month.code;
}

TEST(MonthFileName, NationalBytesAreNotAMonthCode) {
  // The first byte is 'J' with its high bit set, 74 + 128 = 202. Code that dropped that bit would
  // read JAN here.
  const std::uint8_t name[] = {'J' + 128, 'A', 'N', '1', '9', '9', '5'};
  EXPECT_FALSE(ReadMonthFileName(name).month.has_value());
}

TEST(Calendar, FebruaryFollowsTheGregorianRule) {
  struct Case {
    int yearCE, days;
  } cases[] = {{2000, 29}, {1900, 28}, {1996, 29}, {1995, 28}, {2100, 28}, {2400, 29}, {1000, 28}};
  for (auto c : cases) {
    std::int16_t days = 0;
    // The year goes in as a Buddhist one, so 1900 is passed as 2443. Testing the leap rule on that
    // number directly would give wrong answers: 2000 is a leap year, but 2543 is not divisible by
    // 4.
    FebruaryDays(static_cast<std::int16_t>(c.yearCE + 543), days);
    EXPECT_EQ(days, c.days) << c.yearCE;
  }
}

TEST(Calendar, SlotLabels) {
  gfx::ByteString<130> from, to;
  GetSlotLabels(1, from, to);
  EXPECT_EQ(AsText(from.view()), "06.00");
  EXPECT_EQ(AsText(to.view()), "07.59");
  GetSlotLabels(9, from, to);
  EXPECT_EQ(AsText(from.view()), "22.00");
  EXPECT_EQ(AsText(to.view()), "23.59");
  GetSlotLabels(10, from, to);
  EXPECT_EQ(AsText(from.view()), "24.00");
  EXPECT_EQ(AsText(to.view()), "05.59");
  // Slot numbers outside 1 to 10 get the labels of slot 10 and are not refused.
  for (std::int16_t slot : {0, 11, -1}) {
    GetSlotLabels(slot, from, to);
    EXPECT_EQ(AsText(from.view()), "24.00") << slot;
    EXPECT_EQ(AsText(to.view()), "05.59") << slot;
  }
}

TEST(Calendar, UpcaseAsciiTouchesOnlyLatinLowerCase) {
  // The backquote and the opening brace are the neighbours of 'a' and 'z' in ASCII, so a range
  // that is one too wide at either end changes them.
  gfx::ByteString<130> text(gfx::AsciiBytes("jan{`az@Z"));
  UpcaseAscii(text);
  EXPECT_EQ(AsText(text.view()), "JAN{`AZ@Z");

  // 225 and 235 are 'a' and 'k' plus 128; they must stay as they are, or Thai text would be
  // damaged.
  const std::uint8_t national[] = {161, 193, 225, 200, 128, 151, 235};
  gfx::ByteString<130> thai(national);
  UpcaseAscii(thai);
  EXPECT_EQ(thai, gfx::ByteString<130>(national));
}

TEST(DayRecordFormat, EntriesSitAtTheirOffsetsAndRoundTrip) {
  DayRecord record;
  record.slots[0].Assign(gfx::AsciiBytes("first"));
  record.slots[9].Assign(gfx::AsciiBytes("night"));
  auto bytes = DayRecordBytes(record);
  EXPECT_EQ(bytes[0], 5);
  EXPECT_EQ(bytes[1], 'f');
  // A slot takes 131 bytes, a length byte and room for 130 of text, so slot 10 starts at 9 * 131 =
  // 1179.
  EXPECT_EQ(bytes[1179], 5);
  EXPECT_EQ(bytes[1180], 'n');
  // The length byte of slot 2, which was never assigned.
  EXPECT_EQ(bytes[131], 0);
  DayRecord back = DayRecordFromBytes(bytes);
  EXPECT_EQ(back.slots[9], record.slots[9]);
  EXPECT_TRUE(back.slots[4].empty());
}

// One rule for a length byte past 130, which every reader (the page, the calendar, both
// searches, check) takes from here: the first 130 bytes are the text, and the slot is
// marked damaged. A full slot of exactly 130 is no damage.
TEST(DayRecordFormat, ALengthBytePast130IsADamagedSlotOfItsFirst130Bytes) {
  struct Case {
    std::uint8_t lengthByte;
    std::size_t textBytes;
    bool damaged;
  } cases[] = {{0, 0, false}, {1, 1, false}, {129, 129, false}, {130, 130, false}, {131, 130, true}, {255, 130, true}};
  for (const Case& c : cases) {
    std::array<std::uint8_t, kDayRecordBytes> bytes{};
    // Filling with text first means a reader that takes too many bytes finds letters there, not
    // zeros. The other slots' length bytes must then be cleared, since 'x' is 120 and would make
    // them count as filled.
    bytes.fill('x');
    bytes[3 * sizeof(SlotEntry)] = c.lengthByte;  // slot 4
    for (int s = 0; s < kSlotCount; ++s)
      if (s != 3) bytes[static_cast<std::size_t>(s) * sizeof(SlotEntry)] = 0;
    const LookedDay day = ReadDay(bytes);
    SCOPED_TRACE(static_cast<int>(c.lengthByte));
    EXPECT_EQ(day.record.slots[3].view().size(), c.textBytes);
    // Bit s stands for the slot at index s, so damage in slot 4 gives 1 << 3 = 8.
    EXPECT_EQ(day.damagedSlots, c.damaged ? 1u << 3 : 0u);
    EXPECT_EQ(FilledSlots(day), c.textBytes > 0 ? 1 : 0);
    // Written back, the slot holds what the page showed.
    EXPECT_EQ(DayRecordBytes(day.record)[3 * sizeof(SlotEntry)], c.textBytes);
  }
}

TEST(DayRecordFormat, AMonthIsReadInWholeRecordsUpToItsDaysAndWrittenBackInPlace) {
  // Three whole records and 100 bytes of a fourth.
  std::vector<std::uint8_t> file(3 * kDayRecordBytes + 100, 0);
  file[2 * kDayRecordBytes] = 1;
  file[2 * kDayRecordBytes + 1] = 'c';
  EXPECT_EQ(ReadDays(file, 31).size(), 3u);  // the short fourth record is left out
  EXPECT_EQ(ReadDays(file, 2).size(), 2u);   // records past the month's days too
  EXPECT_EQ(AsText(ReadDays(file, 31)[2].record.slots[0].view()), "c");

  DayRecord record;
  record.slots[9].Assign(gfx::AsciiBytes("night"));
  // The index counts from 0, so this replaces day 2. The checks below make sure that its
  // neighbours and the 100 trailing bytes' share of the size are unchanged.
  PutDayRecord(file, 1, record);
  const std::vector<LookedDay> days = ReadDays(file, 31);
  EXPECT_EQ(AsText(days[1].record.slots[9].view()), "night");
  EXPECT_EQ(AsText(days[2].record.slots[0].view()), "c");
  EXPECT_TRUE(days[0].record.slots[9].empty());
  EXPECT_EQ(file.size(), 3 * kDayRecordBytes + 100);
}

}  // namespace
}  // namespace monthlog

namespace monthlog {
namespace {

using MonthFileExistsTest = dos_test::InTempDirectory;

TEST_F(MonthFileExistsTest, OnlyAFileThatOpensForWritingCounts) {
  // A refused open stands for a read-only file.
  dos_test::MachineWith machine({{platform::FileOp::Open, "FEB1995.DTA", EACCES, 1}});
  // Both files exist with full contents, so the refused open is what sets February apart from
  // January. March has no file at all.
  MakeFile("JAN1995.DTA", std::string(31 * kDayRecordBytes, '\0'));
  MakeFile("FEB1995.DTA", std::string(28 * kDayRecordBytes, '\0'));
  struct Case {
    const char* name;
    bool exists;
  } cases[] = {{"JAN1995.DTA", true}, {"jan1995.dta", true}, {"FEB1995.DTA", false}, {"MAR1995.DTA", false}};
  for (const Case& c : cases) {
    platform::DosFile file;
    file.Assign(c.name);
    EXPECT_EQ(MonthFileExists(file), c.exists) << c.name;
    EXPECT_FALSE(file.IsOpen()) << c.name;
    // A failed open must not stay pending, or a later status check would report it for an
    // unrelated operation.
    EXPECT_EQ(platform::IoResult(), 0) << c.name;
  }
}

}  // namespace
}  // namespace monthlog
