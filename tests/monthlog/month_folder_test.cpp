#include "monthlog/month_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/text_literal.h"
#include "platform/dos_test_support.h"
#include "monthlog/month_search.h"

namespace monthlog {
namespace {

using gfx::AsciiBytes;

TEST(MonthFolder, MonthFileNamesAreTheChoosersOnly) {
  struct Case {
    const char* name;
    // No value means the name is refused. A month name has three letters in either case, four
    // digits from 1000 up and .DTA, so JAN0999 fails on its year and JAN20245 on its length.
    std::optional<MonthKey> month;
  } cases[] = {
      {"JAN2024.DTA", MonthKey{2024, 1}},
      {"dec1999.dta", MonthKey{1999, 12}},
      {"Feb1000.Dta", MonthKey{1000, 2}},
      {"JAN0999.DTA", std::nullopt},
      {"FOO2024.DTA", std::nullopt},
      {"JAN24.DTA", std::nullopt},
      {"JAN20245.DTA", std::nullopt},
      {"JAN2024.TXT", std::nullopt},
      {"JAN2024", std::nullopt},
      {"JAN 024.DTA", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(MonthOfFileName(std::string_view(c.name)), c.month) << c.name;
}

TEST(MonthFolder, CalendarRulesOfTheMonthsAround) {
  EXPECT_EQ(NextMonth({2023, 12}), (MonthKey{2024, 1}));
  EXPECT_EQ(PreviousMonth({2024, 1}), (MonthKey{2023, 12}));
  struct Case {
    MonthKey month;
    int days;
    // Counted from Sunday as 0: 1 February 2024 was a Thursday, hence 4. The rows for 1900 and
    // 2000 pin the century rule, 28 days against 29.
    int firstWeekday;
  } cases[] = {
      {{2024, 2}, 29, 4},  {{1900, 2}, 28, 4}, {{2000, 2}, 29, 2}, {{2025, 3}, 31, 6},
      {{2025, 11}, 30, 6}, {{2026, 2}, 28, 0}, {{1995, 1}, 31, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DaysIn(c.month), c.days) << c.month.year << "-" << c.month.month;
    EXPECT_EQ(WeekdayOf(c.month, 1), c.firstWeekday) << c.month.year << "-" << c.month.month;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(MonthFileNameOf({2024, 3}).bytes.data()), 11), "MAR2024.DTA");
}

TEST(MonthFolder, ChooserOrderIsYearThenMonthThenOtherNames) {
  std::vector<std::string> names = {"NOTES.DTA", "JAN2024.DTA", "DEC2023.DTA", "ABC.DTA", "FEB2023.DTA", "jan2023.dta"};
  // Names that hold no month go after those that do, so NOTES.DTA moves from first to last.
  std::ranges::sort(names, ListedBefore);
  EXPECT_EQ(names, (std::vector<std::string>{"jan2023.dta", "FEB2023.DTA", "DEC2023.DTA", "JAN2024.DTA", "ABC.DTA",
                                             "NOTES.DTA"}));
}

using MonthFolderListing = dos_test::InTempDirectory;

// The listing the calendar, the window's search and logbook-tool share: names in any
// case, in calendar order (the upper-case name first where a month has two), regular
// files told from the rest.
TEST_F(MonthFolderListing, MonthFilesInCalendarOrderOneAMonthRegularFilesOnly) {
  for (const char* name : {"feb2024.dta", "JAN2025.DTA", "jan2025.dta", "DEC2023.DTA", "NOTES.DTA", "JAN0999.DTA"})
    MakeFile(name, "");
  std::filesystem::create_directory("MAR2024.DTA");
  std::filesystem::create_symlink("nowhere", "APR2024.DTA");
  std::filesystem::create_symlink("DEC2023.DTA", "MAY2024.DTA");

  const auto entries = MonthEntriesIn(".");
  ASSERT_TRUE(entries);
  std::vector<std::string> listed;
  for (const MonthFileEntry& e : *entries) listed.push_back(e.name + (e.regularFile ? "" : "!"));
  EXPECT_EQ(listed, (std::vector<std::string>{"DEC2023.DTA", "feb2024.dta", "MAR2024.DTA!", "APR2024.DTA!",
                                              "MAY2024.DTA", "JAN2025.DTA", "jan2025.dta"}));
  EXPECT_EQ(MonthFilesInFolder(), (std::vector<MonthKey>{{2023, 12}, {2024, 2}, {2024, 5}, {2025, 1}}));
  EXPECT_EQ(MonthFilesIn(dir_.string()).size(), 5u);
  EXPECT_FALSE(MonthEntriesIn("no-such-folder"));
}

TEST(MonthSearch, LatinLettersMatchInEitherCaseAndOtherBytesOnlyThemselves) {
  const auto thai = LB_TEXT("ประชุมใหญ่");
  // Bracket and brace differ by 0x20 just as a capital and its small letter do, so the last case
  // fails if case folding reaches past the letters.
  struct Case {
    std::string entry;
    // An empty search text matches nothing, unlike in an ordinary substring search.
    std::string text;
    bool holds;
  } cases[] = {
      {"Meeting at ten", "meeting", true},
      {"at the MEETING", "Meet", true},
      {"lunch", "lunchbox", false},
      {"lunch", "", false},
      {std::string(thai.view().begin(), thai.view().end()), std::string(thai.view().begin(), thai.view().begin() + 3),
       true},
      // A Thai byte is no letter: 0xE0 is not 0xC0 "in another case".
      {"\xE0", "\xC0", false},
      // The accented capitals and their small letters (C and E with cedilla, grave, acute).
      {"\x80\x8F\x90", "\x87\x8A\x82", true},
      {"[x]", "{X}", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EntryHolds(AsciiBytes(c.entry), AsciiBytes(c.text)), c.holds) << c.entry << " / " << c.text;
  }
}

// Where the results list starts a found text: at its place among the stored bytes, though
// the comparison runs in the written order, where a tone mark stands before SARA AM.
TEST(MonthSearch, APlaceFoundInTheWrittenOrderIsItsPlaceInTheStoredEntry) {
  const auto stored = LB_TEXT("น้ำท่วมถนน");  // in the editor's order: น ำ ้ ท ่ ว ม ถ น น
  const std::span<const std::uint8_t> entry = stored.view();
  struct Case {
    const char* text;
    std::optional<std::size_t> place;
  } cases[] = {{"ท่วม", 3},
               {"ถนน", 7},
               {"นน", 8},
               {"น้ำ", 0},
               {"ทว", std::nullopt},
               // A match that starts among a letter's marks starts at the letter.
               {"ำท", 0},
               {"้", 0},
               {"่ว", 3}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> text(std::string_view(c.text).size());
    text.resize(gfx::EncodeUtf8(std::string_view(c.text), text).length);
    EXPECT_EQ(PlaceInEntry(entry, text), c.place) << c.text;
  }
}

}  // namespace
}  // namespace monthlog
