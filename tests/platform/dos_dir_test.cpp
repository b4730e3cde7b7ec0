/*
 * Checks the DOS-style directory search, free-space report and command-line arguments. The search
 * cases fill the current directory with files and walk it with FindFirst and FindNext, which share
 * one SearchRec. The free-space and argument calls take no machine or argument list as a
 * parameter, so those cases first put one in place and then look at what the calls report.
 */
#include "platform/dos_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/dos_test_support.h"

namespace {

using platform::SearchRec;

using DosDirTest = dos_test::InTempDirectory;

// Runs one search to its end. The names are sorted because a directory has no fixed order. A
// search that stops for another reason than kNoMoreFiles, such as a bad path, fails the
// expectation here.
std::vector<std::string> Found(const std::string& pattern, std::uint8_t mask, int* first_status = nullptr) {
  std::vector<std::string> names;
  SearchRec search;
  int status = platform::FindFirst(pattern, mask, search);
  if (first_status) *first_status = status;
  while (status == 0) {
    names.push_back(search.name);
    status = platform::FindNext(search);
  }
  EXPECT_EQ(status, platform::kNoMoreFiles);
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(DosDirTest, SearchListsShortNamesInUpperCaseByMask) {
  MakeFile("JAN1995.DTA", "");
  MakeFile("feb1995.dta", "");
  MakeFile("LONGNAME12.DTA", "");  // no 8.3 name
  MakeFile(".hidden.DTA", "");
  MakeFile("A.B.DTA", "");
  MakeFile("NOTES.TXT", "");
  MakeFile("\xe0\xb8\x81.DTA", "");  // a Thai letter in UTF-8
  std::filesystem::create_directory("MAR1995.DTA");

  using V = std::vector<std::string>;
  // 49 is 1 + 16 + 32, the DOS bits for read-only, directory and archive. The directory bit is
  // what lets MAR1995.DTA in; the next mask lacks it.
  EXPECT_EQ(Found("C:\\*.DTA", 49), (V{"FEB1995.DTA", "JAN1995.DTA", "MAR1995.DTA"}));
  EXPECT_EQ(Found("C:\\*.DTA", platform::kAttrReadOnly | platform::kAttrArchive), (V{"FEB1995.DTA", "JAN1995.DTA"}));
  // A mask of 0 still lists ordinary files, because the mask only adds kinds to them.
  EXPECT_EQ(Found("*.dta", 0), (V{"FEB1995.DTA", "JAN1995.DTA"}));
  EXPECT_EQ(Found("J*.DTA", 0), V{"JAN1995.DTA"});
  EXPECT_EQ(Found("???1995.D*", 0), (V{"FEB1995.DTA", "JAN1995.DTA"}));
  EXPECT_EQ(Found("*.*", 0), (V{"FEB1995.DTA", "JAN1995.DTA", "NOTES.TXT"}));
}

TEST_F(DosDirTest, PatternsOutsideTheCurrentDirectoryFindNothing) {
  MakeFile("JAN1995.DTA", "");
  std::filesystem::create_directory("SUB");
  MakeFile("SUB/FEB1995.DTA", "");
  struct Case {
    const char* pattern;
    int status;
  };
  // 0 is a match, 3 is path not found and 18 is no more files. SUB exists and holds a matching
  // file, so its 3 comes from naming a subdirectory at all.
  for (const Case& c : {Case{"C:\\*.DTA", 0}, Case{"c:*.DTA", 0}, Case{"\\*.DTA", 0}, Case{"D:\\*.DTA", 3},
                        Case{"C:\\SUB\\*.DTA", 3}, Case{"SUB/*.DTA", 3}, Case{"C:\\*.FIG", 18}}) {
    SCOPED_TRACE(c.pattern);
    SearchRec search;
    EXPECT_EQ(platform::FindFirst(c.pattern, 49, search), c.status);
  }
}

TEST_F(DosDirTest, AnEntryCarriesAttributeSizeAndDosTime) {
  MakeFile("APR1995.DTA", std::string(39300, '\0'));
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 14;
  local.tm_min = 30;
  local.tm_sec = 11;
  // -1 lets mktime work out daylight saving, so the local time reads back as 14:30 at any time of
  // year.
  local.tm_isdst = -1;
  utimbuf times{std::mktime(&local), std::mktime(&local)};
  ASSERT_EQ(utime("APR1995.DTA", &times), 0);
  chmod("APR1995.DTA", S_IRUSR);

  SearchRec search;
  ASSERT_EQ(platform::FindFirst("C:\\*.DTA", 49, search), 0);
  EXPECT_EQ(search.name, "APR1995.DTA");
  EXPECT_EQ(search.size, 39300u);
  EXPECT_EQ(search.attr, platform::kAttrArchive | platform::kAttrReadOnly);
  // The date fills the high 16 bits, with years from 1980 (2024 gives 44) and months from 1,
  // unlike tm_mon. Seconds are kept in units of two, so 11 is stored as 5.
  EXPECT_EQ(search.time, ((2024u - 1980) << 9 | 3 << 5 | 5) << 16 | (14u << 11 | 30 << 5 | 5));
}

TEST_F(DosDirTest, FreeSpaceIsClampedAndCanBeSet) {
  auto real = platform::DiskFree(0);
  ASSERT_TRUE(real.has_value());
  EXPECT_GE(*real, 0);
  EXPECT_LE(*real, 2147483647);
  EXPECT_FALSE(platform::DiskFree(1).has_value());
  {
    dos_test::MachineWith machine({}, 40609);
    EXPECT_EQ(platform::DiskFree(0), 40609);
    // DiskFree counts drives from 1, with 0 for the current one, so 3 is C. CurrentDrive counts
    // from 0, so there C is 2.
    EXPECT_EQ(platform::DiskFree(3), 40609);
  }
  dos_test::MachineWith machine({}, 5'000'000'000);
  // The result stops at the largest signed 32-bit number, so five billion free bytes do not wrap.
  EXPECT_EQ(platform::DiskFree(0), 2147483647);
  EXPECT_EQ(platform::GetDir(0), "C:\\");
  EXPECT_EQ(platform::CurrentDrive(), 2);
}

TEST(CommandLine, ArgumentsCountFromOneAndMissingOnesAreEmpty) {
  testing_support::TestMachine machine;
  const char* argv[] = {"logbook", "3", "extra"};
  platform::SetCommandLine(3, argv);
  EXPECT_EQ(platform::ParamCount(), 2);
  EXPECT_EQ(platform::ParamStr(1), "3");
  EXPECT_EQ(platform::ParamStr(2), "extra");
  EXPECT_EQ(platform::ParamStr(3), "");
  // The array still holds three entries; the count passed in decides.
  platform::SetCommandLine(1, argv);
  EXPECT_EQ(platform::ParamCount(), 0);
  EXPECT_EQ(platform::ParamStr(1), "");
}

}  // namespace
