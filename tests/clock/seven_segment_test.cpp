/*
 * Drives the clock's drawing routines on a test machine and judges them by the pixels they leave.
 * Drawing goes to the screen, ReadCell copies one character cell back, and CountLit or a
 * comparison of whole cells decides the result. The fixture sets colour 14, so that is the value a
 * lit pixel must have. Tests that draw more than once clear the viewport in between, because
 * leftovers would be counted too.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "clock/clock.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "support/test_machine.h"

namespace clockdisplay {
namespace {

using Cell = std::array<std::array<int, kCellWidth>, kCellHeight>;

// Rows come first: cell[r][c] holds the pixel at (x + c, y + r).
Cell ReadCell(int x, int y) {
  Cell cell{};
  for (int r = 0; r < kCellHeight; ++r)
    for (int c = 0; c < kCellWidth; ++c) cell[r][c] = graph::GetPixel(x + c, y + r);
  return cell;
}

int CountLit(const Cell& cell) {
  int n = 0;
  for (const auto& row : cell)
    for (int p : row) n += p != 0;
  return n;
}

class SevenSegment : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::InitDisplay();
    graph::SetColor(14);
  }
  testing_support::TestMachine machine_;
};

TEST_F(SevenSegment, StrokesAreDisjointTaperedBarsInsideTheCell) {
  const int expected[] = {14, 18, 18, 14, 18, 18, 26};  // a..g
  int total = 0;
  for (int s = 0; s < 7; ++s) {
    // Without this the count for a stroke would include the strokes drawn before it.
    graph::ClearViewPort();
    DrawSegmentStroke(static_cast<Stroke>(s), 100, 50);
    EXPECT_EQ(CountLit(ReadCell(100, 50)), expected[s]) << "stroke " << s;
    total += expected[s];
  }
  graph::ClearViewPort();
  DrawClockChar('8', 100, 50);
  // The seven counts add up to 126. A pixel shared by two strokes would be lit once but counted
  // twice in total, so the 8 would fall short.
  EXPECT_EQ(CountLit(ReadCell(100, 50)), total);  // no pixel shared, none outside
}

TEST_F(SevenSegment, DigitsLightTheStandardSegments) {
  // One pixel in the middle of each stroke, a..g, and the usual segment codes (bit 0 = a).
  const int probe[7][2] = {{5, 0}, {11, 3}, {11, 12}, {5, 16}, {0, 12}, {0, 3}, {5, 8}};
  const int codes[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  for (int d = 0; d < 10; ++d) {
    graph::ClearViewPort();
    DrawClockChar(static_cast<std::uint8_t>('0' + d), 40, 20);
    int lit = 0;
    // Bit s is set when the middle of stroke s is lit; a 1 lights b and c, giving 2 + 4 = 0x06.
    for (int s = 0; s < 7; ++s)
      if (graph::GetPixel(40 + probe[s][0], 20 + probe[s][1]) == 14) lit |= 1 << s;
    EXPECT_EQ(lit, codes[d]) << "digit " << d;
  }
}

TEST_F(SevenSegment, ColonIsTwoDiamondsInColumnSix) {
  DrawClockChar(':', 0, 0);
  const Cell cell = ReadCell(0, 0);
  EXPECT_EQ(CountLit(cell), 26);
  // Each diamond has rows of 1, 3, 5, 3 and 1 pixels, 13 in all, hence 26 for the pair.
  for (int top : {2, 10}) {
    EXPECT_EQ(cell[top][6], 14);
    EXPECT_EQ(cell[top][5], 0);
    EXPECT_EQ(cell[top + 2][4], 14);
    EXPECT_EQ(cell[top + 2][8], 14);
    EXPECT_EQ(cell[top + 4][6], 14);
  }
  EXPECT_EQ(cell[8][6], 0);
}

TEST_F(SevenSegment, TextKeepsPositionsForCharactersThatDrawNothing) {
  const std::uint8_t text[] = {'1', '2', ':', '3', 'A', '5'};
  DrawClockText(10, 100, text);
  // The 'A' at index 4 stays blank but still takes up a pitch, so the 5 keeps its place at index
  // 5.
  EXPECT_EQ(CountLit(ReadCell(10 + 4 * kCellPitch, 100)), 0);
  std::vector<Cell> drawn;
  for (int i : {0, 1, 2, 3, 5}) drawn.push_back(ReadCell(10 + i * kCellPitch, 100));

  graph::ClearViewPort();
  int i = 0;
  for (std::uint8_t ch : {'1', '2', ':', '3', '5'}) {
    DrawClockChar(ch, 300, 200);
    EXPECT_EQ(ReadCell(300, 200), drawn[i++]) << ch;
    graph::ClearViewPort();
  }

  DrawClockText(10, 100, {});
  for (int y = 0; y <= graph::GetMaxY(); ++y)
    for (int x = 0; x <= graph::GetMaxX(); ++x) ASSERT_EQ(graph::GetPixel(x, y), 0);
}

TEST_F(SevenSegment, TextStopsAfter160Characters) {
  std::vector<std::uint8_t> text(161, ' ');
  text[159] = '8';
  text[160] = '8';
  graph::SetViewPort(0, 0, graph::GetMaxX(), graph::GetMaxY(), false);
  // Position 159 falls at x = 2544, off the screen; shift the text so it lands on it.
  DrawClockText(-159 * kCellPitch + 100, 10, text);
  EXPECT_EQ(CountLit(ReadCell(100, 10)), 126);
  // Index 160 would land one pitch to the right, well on the screen, so a blank cell there shows
  // the limit and not the screen edge.
  EXPECT_EQ(CountLit(ReadCell(100 + kCellPitch, 10)), 0);
}

}  // namespace
}  // namespace clockdisplay
