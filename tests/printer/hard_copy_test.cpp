/*
 * Draws pixels on a bench machine, prints the page and compares the bytes that reached the
 * printer's file with a stream built separately. The page goes out in bands of eight rows, one
 * byte per column. The last two tests cover the check made before printing, with its beeps, its
 * message bar and the keys that answer it.
 */
#include "printer/hard_copy.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "support/printer_bench.h"
#include "support/printout_stream.h"

namespace printer {
namespace {

using testing_support::PrinterBench;
using testing_support::PrintPicture;

// What HardCopy(0, 30) sends: the printout without the caller's final feed.
std::vector<std::uint8_t> PortStream(const PrintPicture& picture) {
  // PrintoutStream ends with the three bytes of the caller's feed; HardCopy does not send them
  // here, so they are cut off.
  std::vector<std::uint8_t> stream = testing_support::PrintoutStream(picture);
  stream.resize(stream.size() - 3);
  return stream;
}

TEST(HardCopy, EveryNonZeroPixelIsADotInItsBandAndColumn) {
  struct Case {
    const char* name;
    int colour;
    std::vector<std::pair<int, int>> pixels;
  } cases[] = {
      {"blank page", 0, {}},
      {"top-left pixel", 15, {{0, 0}}},
      {"dark grey prints like white", 8, {{0, 0}}},
      {"band edges and the last printed row", 1, {{5, 7}, {5, 8}, {639, 327}, {320, 200}}},
      {"rows past the last band are not printed", 14, {{10, 328}, {10, 349}}},
  };
  // There are 41 bands of 8 rows, which makes 328 rows: row 327 is the last one printed, and rows
  // 328 and 349 leave no dot.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bench for each case gives a blank page and a printer file of its own, so nothing
    // carries over.
    PrinterBench bench;
    PrintPicture expected;
    for (auto [x, y] : c.pixels) {
      graph::PutPixel(x, y, c.colour);
      expected.Set(x, y);
    }
    HardCopy(0, 30);
    EXPECT_EQ(bench.Printed(), PortStream(expected));
  }
}

// The second argument is the band, and bit 7 is its top row. Row 0 gives 128 and row 7 gives 1;
// row 8 is the top of band 1, so it gives 0 in band 0 and 128 in band 1. Rows 16 to 23 fill band
// 2, hence 255.
TEST(HardCopy, ColumnByteWeighsTheTopRowMost) {
  PrinterBench bench;
  graph::PutPixel(0, 0, 15);
  graph::PutPixel(1, 7, 8);
  graph::PutPixel(2, 8, 3);
  for (int y = 16; y < 24; ++y) graph::PutPixel(3, y, 2);
  EXPECT_EQ(ColumnByte(0, 0), 128);
  EXPECT_EQ(ColumnByte(1, 0), 1);
  EXPECT_EQ(ColumnByte(2, 0), 0);
  EXPECT_EQ(ColumnByte(2, 1), 128);
  EXPECT_EQ(ColumnByte(3, 2), 255);
  EXPECT_EQ(ColumnByte(3, 1), 0);
}

TEST(HardCopy, HerculesBandsAre720ColumnsWithTheColumnsPastTheScreenBlank) {
  PrinterBench bench("", platform::PrinterKind::File, platform::Adapter::Hercules);
  gfx::SetDrawColor(1);
  graph::SetFillStyle(graph::kSolidFill, 15);
  graph::Bar(0, 0, 719, 347);  // the viewport starts 40 in: only 680 columns are on the screen
  HardCopy(0, 30);
  std::vector<std::uint8_t> printed = bench.Printed();
  // Each band takes 4 bytes of header, 720 columns and a line feed, 725 in all; 6 bytes come
  // before the bands and 3 after them.
  ASSERT_EQ(printed.size(), 6u + 41u * 725u + 3u);
  for (int band = 0; band < 41; ++band) {
    SCOPED_TRACE(band);
    const auto* b = &printed[6 + band * 725];
    // The column count follows ESC L with its low byte first: 208 + 2 * 256 = 720.
    EXPECT_EQ(std::vector<std::uint8_t>(b, b + 4), (std::vector<std::uint8_t>{27, 'L', 208, 2}));
    EXPECT_EQ(b[4], 255);
    EXPECT_EQ(b[4 + 679], 255);
    EXPECT_EQ(b[4 + 680], 0);
    EXPECT_EQ(b[4 + 719], 0);
    EXPECT_EQ(b[724], '\n');
  }
}

TEST(WaitPrinterReady, ReadyPrinterPassesAtOnceWithoutASoundOrAKey) {
  PrinterBench bench("x");
  EXPECT_TRUE(WaitPrinterReady(1));
  // The scripted key is still waiting, which proves that none was read.
  EXPECT_EQ(bench.scripted().backend().items_left(), 1u);
  EXPECT_TRUE(bench.Tones().empty());
  EXPECT_EQ(bench.NowMs(), 0u);
  EXPECT_EQ(graph::GetPixel(320, 320), 0);  // no message bar
}

TEST(WaitPrinterReady, NotReadyBeepsThriceAndAsksUntilEnterOrEsc) {
  struct Case {
    const char* name;
    platform::PrinterKind kind;
    std::string_view keys;
    int tests;         // times the status was reported to the user
    // Virtual time, so it can be compared exactly: two tests off line take 2 * (300 + 3000) = 6600
    // ms.
    std::uint64_t ms;  // the beeps, and 3 s of port initialisation per test when off line
  } cases[] = {
      {"off line, Enter tests again, Esc cancels", platform::PrinterKind::Offline, "<Enter><Esc>", 2, 2 * (300 + 3000)},
      {"other keys and an Esc with a key behind it are passed over", platform::PrinterKind::Offline, "a<Esc>x<F1><Esc>",
       1, 300 + 3000},
      {"out of paper: no initialisation", platform::PrinterKind::NoPaper, "<Enter><Enter><Esc>", 3, 3 * 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrinterBench bench(c.keys, c.kind);
    gfx::SetDrawColor(7);
    // Each script ends with the Esc that cancels, so the answer is false in every case.
    EXPECT_FALSE(WaitPrinterReady(1));
    EXPECT_EQ(bench.scripted().backend().items_left(), 0u);
    // The parentheses matter: they build 3 * tests copies of 440, where braces would make a list
    // of two numbers.
    EXPECT_EQ(bench.Tones(), std::vector<int>(3 * c.tests, 440));
    EXPECT_EQ(bench.NowMs(), c.ms);
    EXPECT_EQ(graph::GetPixel(320, 318), 7);  // the message bar in the caller's colour
  }
}

}  // namespace
}  // namespace printer
