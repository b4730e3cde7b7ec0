#include "monthlog/day_page.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <vector>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/text_literal.h"
#include "support/page_pixels.h"
#include "support/printer_bench.h"
#include "support/printout_stream.h"
#include "support/test_machine.h"

namespace monthlog {
namespace {

using testing_support::PrinterBench;
using testing_support::SetPixels;

constexpr auto kTitle = LB_TEXT("หน้าทดสอบ");
const auto kJanuary1995 = gfx::AsciiBytes("JAN1995.DTA");

DayRecord SampleRecord() {
  DayRecord record;
  record.slots[0].Assign(LB_TEXT("ประชุมเช้า").view());
  record.slots[4].Assign(gfx::AsciiBytes("Lunch with the team"));
  record.slots[9].Assign(LB_TEXT("นอน").view());
  return record;
}

// The pixels a text draws at (x, y) on an empty page.
std::set<testing_support::Pixel> Drawn(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> text) {
  graph::SetActivePage(1);
  graph::ClearViewPort();
  gfx::SetDrawColor(15);
  gfx::DrawText(x, y, text);
  auto pixels = SetPixels();
  graph::ClearViewPort();
  return pixels;
}

TEST(DayHeader, NamesTheDayMonthAndBuddhistYearAndIsKept) {
  struct Case {
    int dayIndex;
    gfx::ByteString<130> line;
  } cases[] = {
      {0, LB_TEXT("วันที่ 1 เดือนมกราคม  พ.ศ.2538").view()},
      {30, LB_TEXT("วันที่ 31 เดือนมกราคม  พ.ศ.2538").view()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dayIndex);
    testing_support::TestMachine m;
    gfx::InitDisplay();
    gfx::SetDrawColor(7);
    DrawDayHeader(kTitle.view(), kJanuary1995, c.dayIndex);
    EXPECT_EQ(LastHeaderLine(), c.line);
    EXPECT_EQ(graph::GetColor(), 15);
    // Title at the left and the line in the middle, both in colour 0 on the bar.
    auto title = Drawn(14, 14, kTitle.view());
    auto line = Drawn(gfx::CentreX(c.line), 14, c.line.view());
    graph::SetActivePage(0);
    for (const auto& p : title) EXPECT_EQ(graph::GetPixel(p.x, p.y), 0);
    for (const auto& p : line) EXPECT_EQ(graph::GetPixel(p.x, p.y), 0);
    EXPECT_EQ(graph::GetPixel(8, 5), 7);
  }
}

TEST(DaySlots, EmptyRecordDrawsOnlyTheGridAndLabelsInTheCallersColour) {
  testing_support::TestMachine m;
  gfx::InitDisplay();
  gfx::SetDrawColor(3);
  DrawDaySlots(DayRecord{});
  EXPECT_EQ(graph::GetColor(), 14);
  for (const auto& p : SetPixels()) {
    EXPECT_EQ(p.colour, 3) << p.x << "," << p.y;
    EXPECT_TRUE(p.x <= 65 || p.y == 315) << p.x << "," << p.y;
  }
  EXPECT_EQ(graph::GetPixel(63, 34), 3);
  EXPECT_EQ(graph::GetPixel(64, 34), 0);
  EXPECT_EQ(graph::GetPixel(65, 315), 3);
  EXPECT_EQ(graph::GetPixel(635, 315), 3);

  DrawDaySlots(SampleRecord());
  auto entry = Drawn(79, 28 * 5 + 17, gfx::AsciiBytes("Lunch with the team"));
  graph::SetActivePage(0);
  for (const auto& p : entry) EXPECT_EQ(graph::GetPixel(p.x, p.y), 14);
}

TEST(PrintDayPage, SendsPageZeroAsBitImageBandsThenTheFeedThroughTheDevice) {
  PrinterBench bench;
  gfx::CurrentPage() = 1;
  graph::SetActivePage(1);
  graph::SetVisualPage(1);
  gfx::SetDrawColor(7);
  DrawDayHeader(kTitle.view(), kJanuary1995, 4);
  DrawDaySlots(SampleRecord());

  PrintDayPage(SampleRecord(), 7);
  ASSERT_EQ(platform::IoResult(), 0);
  EXPECT_EQ(graph::GetActivePage(), 0);
  const auto& video = bench.scripted().machine().video();
  EXPECT_EQ(video.visual_page(), 1);
  EXPECT_EQ(video.Page(1)[123 * video.width() + 195], 13);  // the notice's panel

  // Page 0 holds the print page, and that is exactly what went to the printer.
  testing_support::PrintPicture page;
  for (const auto& p : SetPixels()) page.Set(p.x, p.y);
  std::vector<std::uint8_t> printed = bench.Printed();
  ASSERT_EQ(printed.size(), 6u + 41u * 645u + 3u + 3u);
  EXPECT_EQ(printed, testing_support::PrintoutStream(page));

  // The frame: outer and inner rectangle and the title box, the double rule.
  auto column = [&](int band, int x) { return printed[6 + band * 645 + 4 + x]; };
  EXPECT_EQ(column(0, 0), 255);
  EXPECT_EQ(column(0, 1), 128);         // the top edge, y = 0
  EXPECT_EQ(column(0, 3), 128 | 0x3F);  // inner rectangle from y = 2 down
  EXPECT_EQ(column(0, 5), 128 | 32);    // both top edges
  EXPECT_EQ(column(5, 63), 255);
  EXPECT_EQ(column(5, 64), 0);
  EXPECT_EQ(column(39, 1), 4);  // the bottom edge, y = 317
  EXPECT_EQ(column(39, 0), 0xFC);
  EXPECT_EQ(column(40, 0), 0);
  // Slot 5's entry, in colour 14 on screen, is a dot like everything else.
  EXPECT_NE(printed[6 + ((28 * 5 + 17 + 4) / 8) * 645 + 4 + 80] | printed[6 + ((28 * 5 + 17 + 4) / 8) * 645 + 4 + 81],
            0);

  // The print title carries the header line the screen last drew.
  auto title = LB_TEXT("บันทึกประจำวัน: วันที่ 5 เดือนมกราคม  พ.ศ.2538");
  for (const auto& p : Drawn(gfx::CentreX(title), 14, title.view())) EXPECT_TRUE(page.At(p.x, p.y));
}

TEST(PrintDayPage, LeavesAFeedThePrinterDidNotTakeAsThePendingStatus) {
  PrinterBench bench;
  platform::CurrentMachine().pending_faults().push_back({platform::FileOp::Write, "LPT1", EIO, 1000});
  graph::SetActivePage(1);
  PrintDayPage(DayRecord{}, 3);
  EXPECT_EQ(platform::IoResult(), 29);
}

// A feed skipped while an earlier failure is pending still ends the printout: each
// printout is a file of its own, not glued to the next.
TEST(PrintDayPage, EachPrintoutIsItsOwnFileAfterASkippedFeed) {
  PrinterBench bench("", platform::PrinterKind::Directory);
  const std::filesystem::path folder = bench.PrinterPath();
  platform::SetPendingIoStatus(30);
  graph::SetActivePage(1);
  ::testing::internal::CaptureStderr();
  PrintDayPage(DayRecord{}, 3);
  PrintDayPage(SampleRecord(), 3);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(platform::IoResult(), 30) << "the earlier failure is still the one pending";
  for (const char* name : {"printout-0001.prn", "printout-0002.prn"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::filesystem::file_size(folder / name), 6u + 41u * 645u + 3u);  // no feed
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "printout-0003.prn"));
}

}  // namespace
}  // namespace monthlog
