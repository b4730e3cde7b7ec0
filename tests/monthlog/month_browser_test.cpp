#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "monthlog/browser_texts.h"
#include "monthlog/day_page.h"
#include "monthlog/month_file.h"
#include "monthlog/month_browser.h"
#include "monthlog/open_month.h"
#include "screen_test_support.h"

namespace monthlog {
namespace {

using gfx::AsciiBytes;

// Slot 1 of day d holds "DAY dd".
std::string DayText(int day) {
  std::string digits = std::to_string(day);
  return "DAY " + std::string(2 - std::min<std::size_t>(2, digits.size()), '0') + digits;
}

class MonthBrowserTest : public monthlog_test::ScreenTest {
 protected:
  void MakeMonth(const std::string& name, int days) {
    std::string bytes;
    for (int d = 1; d <= days; ++d) {
      DayRecord record;
      record.slots[0].Assign(AsciiBytes(DayText(d)));
      const auto raw = DayRecordBytes(record);
      bytes.append(raw.begin(), raw.end());
    }
    MakeFile(name, bytes);
  }

  // Runs the browser on `name` and gives what was on view at each key read: the day
  // whose page shows, "?" for none, and "C" once the closing box is up.
  std::string Browse(const std::string& name, int days, std::string_view keys, std::string printer = "",
                     std::vector<platform::FaultRule> faults = {}) {
    StartMachine(keys, std::move(faults), std::nullopt, std::move(printer));
    std::vector<std::set<int>> dayPixels;
    for (int d = 1; d <= days; ++d) dayPixels.push_back(EntryPixelsOf(DayText(d)));
    std::string seen;
    scripted_->backend->probe = [&] {
      if (!seen.empty()) seen += ' ';
      if (Shows(gfx::CentreX(texts::kBrowserClosing), 145, texts::kBrowserClosing.view(), 14)) {
        seen += 'C';
        return;
      }
      const std::set<int> shown = ShownEntryPixels();
      for (int d = 1; d <= days; ++d)
        if (shown == dayPixels[d - 1]) return void(seen += std::to_string(d));
      seen += '?';
    };
    platform::DosFile file;
    file.Assign(name);
    gfx::ByteString<130> fileName(AsciiBytes(name));
    MonthBrowser(file, fileName);
    scripted_->backend->probe = nullptr;
    EXPECT_FALSE(file.IsOpen()) << "closed whatever is pending";
    return seen;
  }

  // The colour-14 pixels of slot 1's entry row, as offsets in the row band.
  static constexpr int kRowTop = 36, kRowBottom = 60;
  std::set<int> EntryPixelsOf(const std::string& text) {
    graph::SetActivePage(0);
    graph::ClearViewPort();
    gfx::SetDrawColor(14);
    gfx::DrawText(79, 45, AsciiBytes(text));
    std::set<int> pixels = PixelsOfPage(0);
    graph::ClearViewPort();
    return pixels;
  }
  std::set<int> ShownEntryPixels() { return PixelsOfPage(scripted_->machine.video().visual_page()); }
  std::set<int> PixelsOfPage(int page) {
    auto& video = scripted_->machine.video();
    std::set<int> pixels;
    for (int y = kRowTop; y <= kRowBottom; ++y)
      for (int x = 70; x < 635; ++x)
        if (video.Page(page)[y * video.width() + x] == 14) pixels.insert(y * 1000 + x);
    return pixels;
  }

  static std::string Run(int from, int to) {
    std::string s;
    for (int d = from; d <= to; ++d) s += (s.empty() ? "" : " ") + std::to_string(d);
    return s;
  }
  static std::string Repeat(std::string_view key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key;
    return s;
  }
};

TEST_F(MonthBrowserTest, PagingAndItsEndsOnThirtyAndThirtyOneDays) {
  struct Case {
    int days;
    std::string keys;
    std::string seen;
  } cases[] = {
      {31, Repeat("<PgDn>", 31), Run(1, 31) + " C"},
      {31, Repeat("<Enter>", 31), Run(1, 31) + " C"},
      {30, Repeat("<PgDn>", 29) + "<Enter>", Run(1, 30) + " C"},
      {31, "<End><End>", "1 31 C"},
      {30, "<End><End>", "1 30 C"},
      {31, "<End><PgUp><PgUp><PgDn><PgDn><PgDn>", "1 31 30 29 30 31 C"},
      {30, "<End><Home><PgDn><Esc>", "1 30 1 2 C"},
      {31, "<Home><PgUp><PgDn><Esc>", "1 1 1 2 C"},
      {31, "<End><Enter>", "1 31 C"},
      {31, "<Esc>", "1 C"},
      {30, "<PgDn><Esc>", "1 2 C"},
      // Other keys, extended ones too, are taken and do nothing.
      {31, "<F1><Up><Left>x<Ins><PgDn><Esc>", "1 1 1 1 1 1 2 C"},
  };
  MakeMonth("JAN1995.DTA", 31);
  MakeMonth("APR1995.DTA", 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const char* name = c.days == 31 ? "JAN1995.DTA" : "APR1995.DTA";
    // Only Enter closes the box; the keys before it are taken without a sound.
    EXPECT_EQ(Browse(name, c.days, c.keys + "x<Esc><Enter>"), c.seen + " C C");
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Tones().empty());
  }
}

TEST_F(MonthBrowserTest, ShortFiles) {
  struct Case {
    int days;
    std::string keys;
    std::string seen;
  } cases[] = {
      {0, "", "C"},
      // One record is day 1 and the last day at once.
      {1, "<Home>", "1 C"},
      {1, "<PgDn>", "1 C"},
      {1, "<End>", "1 C"},
      {1, "<PgUp><PgUp><Esc>", "1 1 1 C"},
      {1, "<PgUp><PgDn>", "1 1 C"},
      {2, "<PgDn><PgUp><PgUp><End><PgUp><Esc>", "1 2 1 1 2 1 C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.days) + " " + c.keys);
    MakeMonth("JUN2024.DTA", c.days);
    EXPECT_EQ(Browse("JUN2024.DTA", c.days, c.keys + "<Enter>"), c.seen);
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(platform::IoResult(), 0) << "never a read outside the file";
  }
}

// A damaged or foreign file of 40000 records: the day index is 16 bits, so the browser
// goes no further than record 32767, and every page names the record it shows.
TEST_F(MonthBrowserTest, AFileOfMoreRecordsThanTheDayIndexHoldsStopsAtTheLastDayItCanName) {
  auto recordText = [](int day) { return "R" + std::to_string(day); };
  {
    std::FILE* file = std::fopen("JAN1995.DTA", "wb");
    ASSERT_NE(file, nullptr);
    for (int day : {1, 32766, 32767, 32768}) {
      DayRecord record;
      record.slots[0].Assign(AsciiBytes(recordText(day)));
      const auto raw = DayRecordBytes(record);
      std::fseek(file, static_cast<long>(day - 1) * kDayRecordBytes, SEEK_SET);
      std::fwrite(raw.data(), 1, raw.size(), file);
    }
    std::fseek(file, 40000L * kDayRecordBytes - 1, SEEK_SET);
    std::fputc(0, file);
    std::fclose(file);
  }
  struct Case {
    std::string keys;
    std::vector<int> days;  // the day on view at each key read; 0: the closing box
  } cases[] = {
      {"<End><PgDn>", {1, 32767, 0}},
      {"<End><PgUp><PgDn><Enter>", {1, 32767, 32766, 32767, 0}},
      {"<End><End>", {1, 32767, 0}},
      {"<End><Home><Esc>", {1, 32767, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    StartMachine(c.keys + "<Enter>");
    std::vector<int> seen;
    std::vector<std::string> problems;
    scripted_->backend->probe = [&] {
      if (Shows(gfx::CentreX(texts::kBrowserClosing), 145, texts::kBrowserClosing.view(), 14)) {
        seen.push_back(0);
        return;
      }
      const std::string header(LastHeaderLine().view().begin(), LastHeaderLine().view().end());
      const std::size_t digits = header.find_first_of("0123456789");
      const int day = digits == std::string::npos ? -1 : std::stoi(header.substr(digits));
      seen.push_back(day);
      const std::set<int> shown = ShownEntryPixels();
      if (day <= 0 || shown != EntryPixelsOf(recordText(day))) problems.push_back(header + " shows another record");
    };
    platform::DosFile file;
    file.Assign("JAN1995.DTA");
    gfx::ByteString<130> fileName(AsciiBytes("JAN1995.DTA"));
    MonthBrowser(file, fileName);
    scripted_->backend->probe = nullptr;
    EXPECT_EQ(seen, c.days);
    EXPECT_TRUE(problems.empty()) << problems.front();
  }
}

TEST_F(MonthBrowserTest, PrintingMovesOnToTheNextDay) {
  MakeMonth("JAN1995.DTA", 31);
  const std::string toDayFive = Repeat("<PgDn>", 4);

  EXPECT_EQ(Browse("JAN1995.DTA", 31, toDayFive + "<Ctrl+P><Esc><Enter>", "dir"), Run(1, 6) + " C");
  ASSERT_TRUE(std::filesystem::exists(dir_ / "out" / "printout-0001.prn"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "printout-0002.prn"));

  const std::string seen = Browse("JAN1995.DTA", 31, toDayFive + "<Ctrl+P><Esc><wait 10><Esc><Enter>", "offline");
  EXPECT_TRUE(seen.starts_with(Run(1, 5) + " ") && seen.ends_with(" 6 C")) << seen;
  EXPECT_EQ(KeysLeft(), 0u);

  // Printing on the last day ends the browser, printed or not.
  EXPECT_EQ(Browse("JAN1995.DTA", 31, "<End><Ctrl+P><Enter>", "dir"), "1 31 C");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out" / "printout-0002.prn"));
}

TEST_F(MonthBrowserTest, NoMonthOpenShowsTheNotice) {
  StartMachine("<Esc><Enter>");
  platform::DosFile file;
  gfx::ByteString<130> noName;
  MonthBrowser(file, noName);
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_EQ(Tones(), std::vector<int>(3, 440));
  EXPECT_FALSE(std::filesystem::exists("DUMMY.FIL"));
}

TEST_F(MonthBrowserTest, MonthThatCannotBeOpenedEndsAtOnceAndTheNextWriteTestSeesIt) {
  EXPECT_EQ(Browse("JAN1995.DTA", 31, "<Enter>"), "C");
  EXPECT_TRUE(std::filesystem::exists("DUMMY.FIL"));
  EXPECT_FALSE(DiskWriteTest()) << "the failed open is still pending";
  EXPECT_TRUE(DiskWriteTest());
}

// An unchecked failure has no effect and the browser goes on; the failure waits for
// the next write test, which sees it once.
TEST_F(MonthBrowserTest, TheBrowserGoesOnAfterAFailureAndTheNextWriteTestSeesIt) {
  MakeMonth("JAN1995.DTA", 31);
  const platform::FaultRule readOfDayFive{platform::FileOp::Read, "JAN1995.DTA", EIO, 1, 5};
  struct Case {
    const char* label;
    std::vector<platform::FaultRule> faults;
    std::string keys;
    std::string seen;
  } cases[] = {
      // The first read failed: day 1's page shows the empty buffer, and PgDn day 2.
      {"a failed first read", {{platform::FileOp::Read, "JAN1995.DTA", EIO, 1}}, "<PgDn><PgDn><Esc><Enter>", "? 2 3 C"},
      // Day 5's page shows the buffer as day 4 left it.
      {"a failed read on day 5", {readOfDayFive}, Repeat("<PgDn>", 5) + "<Esc><Enter>", Run(1, 4) + " 4 6 C"},
      {"a failed paper feed",
       {{platform::FileOp::Write, "LPT1", EIO, 1}},
       Repeat("<PgDn>", 4) + "<Ctrl+P><PgDn><Esc><Enter>",
       Run(1, 7) + " C"},
      {"a failed read, then a printout",
       {readOfDayFive},
       Repeat("<PgDn>", 4) + "<Ctrl+P><Esc><Enter>",
       Run(1, 4) + " 4 6 C"},
      {"a failed read on the last day",
       {{platform::FileOp::Read, "JAN1995.DTA", EIO, 1, 2}},
       "<End><Enter><Enter>",
       "1 1 C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClearDirectory();
    MakeMonth("JAN1995.DTA", 31);
    // The "a" answers the Retry/Abort box of the write test after the browser.
    EXPECT_EQ(Browse("JAN1995.DTA", 31, c.keys + "a", "dir", c.faults), c.seen);
    EXPECT_FALSE(DiskWriteTest()) << "the failure is still pending";
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(DiskWriteTest());
  }
}

// A printout made while a failure is pending is a whole one of its own.
TEST_F(MonthBrowserTest, TwoPrintoutsAfterAFailedFeedAreTwoFiles) {
  MakeMonth("JAN1995.DTA", 31);
  EXPECT_EQ(
      Browse("JAN1995.DTA", 31, "<Ctrl+P><Ctrl+P><Esc><Enter>a", "dir", {{platform::FileOp::Write, "LPT1", EIO, 1}}),
      "1 2 3 C");
  const std::string first = Contents((dir_ / "out" / "printout-0001.prn").string());
  const std::string second = Contents((dir_ / "out" / "printout-0002.prn").string());
  ASSERT_EQ(first.size(), 6u + 41u * 645u + 3u) << "the failed feed is not in the first";
  EXPECT_EQ(second.size(), first.size() + 3u);
  EXPECT_TRUE(second.ends_with("\x1bJF"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out" / "printout-0003.prn"));
  EXPECT_FALSE(DiskWriteTest());
}

TEST_F(MonthBrowserTest, WriteTestAbandonedReturnsWithoutAPage) {
  MakeMonth("JAN1995.DTA", 31);
  EXPECT_EQ(Browse("JAN1995.DTA", 31, "a", "", {{platform::FileOp::Create, "DUMMY.FIL", EROFS, 1}}), "?");
  EXPECT_EQ(KeysLeft(), 0u);
}

}  // namespace
}  // namespace monthlog
