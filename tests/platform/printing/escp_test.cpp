/*
 * Feeds printer byte streams to PrintStream and measures the ink on the sheet it returns. Most
 * tests put commands before kDot, a single pin in a single column, and find the head's position
 * from where that dot lands. MarkCentres finds separate dots, InkedExtent the outline of larger
 * areas. Distances are in inches from the top left corner, and the tolerances are fractions of a
 * pixel or one pixel.
 */
#include "platform/printing/private/escp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/printout_stream.h"

namespace platform::printing {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr double kPx = 1.0 / kRenderDpi;  // one pixel, in inches
constexpr double kTop = 1.0 / 3;          // the first line's height
// The step between two pins and also the diameter of a dot, which is why single rows are expected
// to be kPin tall.
constexpr double kPin = 1.0 / 72;
// The column step of the ESC L images, smaller than a dot, so neighbouring columns overlap.
constexpr double kColumn = 1.0 / 120;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Text(std::string_view s) { return Bytes(s.begin(), s.end()); }
Bytes Repeat(const Bytes& b, int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out = out + b;
  return out;
}
// One double-density column with the top pin fired.
const Bytes kDot = {27, 'L', 1, 0, 0x80};

struct Point {
  double x = 0;
  double y = 0;
};

// The centre of each separate mark on the sheet, in inches from the top left corner.
std::vector<Point> MarkCentres(const Paper& paper) {
  // Scans row by row and flood-fills from each inked pixel not yet seen, over the four direct
  // neighbours. Touching dots therefore count as one mark, and marks come out in the order their
  // topmost rows are met, not in the order of printing.
  std::vector<Point> marks;
  std::vector<bool> seen(static_cast<std::size_t>(paper.width_px()) * paper.height_px());
  for (int y0 = 0; y0 < paper.height_px(); ++y0) {
    for (int x0 = 0; x0 < paper.width_px(); ++x0) {
      if (paper.InkAt(x0, y0) == 0 || seen[y0 * paper.width_px() + x0]) continue;
      double sum = 0, sx = 0, sy = 0;
      std::vector<std::pair<int, int>> todo = {{x0, y0}};
      seen[y0 * paper.width_px() + x0] = true;
      while (!todo.empty()) {
        auto [x, y] = todo.back();
        todo.pop_back();
        double w = paper.InkAt(x, y);
        // Weights each pixel's centre, hence the 0.5, by its ink, so that soft edges give a centre
        // finer than one pixel.
        sum += w, sx += w * (x + 0.5), sy += w * (y + 0.5);
        for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= paper.width_px() || ny >= paper.height_px()) continue;
          if (paper.InkAt(nx, ny) == 0 || seen[ny * paper.width_px() + nx]) continue;
          seen[ny * paper.width_px() + nx] = true;
          todo.push_back({nx, ny});
        }
      }
      marks.push_back({sx / sum * kPx, sy / sum * kPx});
    }
  }
  return marks;
}

// Extent of the pixels at least half inked, in inches.
struct Extent {
  double left = 0, top = 0, width = 0, height = 0;
};
std::optional<Extent> InkedExtent(const Paper& paper) {
  // Starts as an inside-out box: the first dark pixel sets all four sides, and x1 still at -1
  // means there was none.
  int x0 = paper.width_px(), y0 = paper.height_px(), x1 = -1, y1 = -1;
  for (int y = 0; y < paper.height_px(); ++y)
    for (int x = 0; x < paper.width_px(); ++x)
      if (paper.InkAt(x, y) >= 128)
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  if (x1 < 0) return std::nullopt;
  return Extent{x0 * kPx, y0 * kPx, (x1 - x0 + 1) * kPx, (y1 - y0 + 1) * kPx};
}

// Positions add up from the left edge. A margin of 5 columns at 10 per inch is 0.5 inch, and ESC $
// with 30 sixtieths adds another 0.5, giving 1.0.
TEST(VirtualPrinter, ADotLandsAtTheHeadPosition) {
  struct Case {
    const char* name;
    Bytes before;
    double xIn;
  };
  const Case cases[] = {
      {"left margin of 16 columns at 10 per inch", {27, 'l', 16}, 1.6},
      {"left margin of 12 columns at 12 per inch", {27, 'M', 27, 'l', 12}, 1.0},
      {"text prints as blanks", Text("AB"), 0.2},
      {"a tab goes to the eighth column", Text("A\t"), 0.8},
      {"absolute position in 1/60 inch from the margin", {27, 'l', 5, 27, '$', 30, 0}, 1.0},
      {"a bit image moves the head on by its width", Bytes{27, 'L', 120, 0} + Bytes(120, 0), 1.0},
      {"a carriage return goes back to the margin", Bytes{27, 'l', 3} + Text("ABCD\r"), 0.3},
      {"reset clears the margin", Bytes{27, 'l', 16, 27, '@'} + Text("AAAAA"), 0.5},
      {"unknown and parameter commands leave the head alone",
       {27, 'l', 10, 27, '!', 'x', 27, 'D', 8, 16, 0, 27, '(', 'U', 1, 0, 'x', 27, 0xEE},
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto marks = MarkCentres(PrintStream(c.before + kDot));
    // A second mark would mean that bytes of the preceding commands were printed as image data.
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_NEAR(marks[0].x, c.xIn, 0.25 * kPx);
    EXPECT_NEAR(marks[0].y, kTop, 0.25 * kPx);
  }
}

// After the ten-column image the head stands at 1.6 inch plus 10 columns, one to the right of the
// first mark. A feed that keeps the column thus gives +1 column, and a return to the margin gives
// -9.
TEST(VirtualPrinter, PaperMotionMovesTheNextDot) {
  // The first mark is a dot in the last of ten columns; the second a dot in the first
  // column of the next image.
  const Bytes first = Bytes{27, 'l', 16, 27, 'J', 108, 27, 'L', 10, 0} + Bytes(9, 0) + Bytes{0x80};
  // ESC J 108 feeds 108/216 inch, the 0.5 added to the top line.
  const Point firstAt = {1.6 + 9 * kColumn, kTop + 0.5};
  struct Case {
    const char* name;
    Bytes motion;
    double dxIn;
    double dyIn;
  };
  const Case cases[] = {
      {"line feed after ESC 3 24", {27, '3', 24, '\n'}, -9 * kColumn, 24.0 / 216},
      {"line feed at the default sixth of an inch", {'\n'}, -9 * kColumn, 1.0 / 6},
      {"line spacing in 1/72 inch", {27, 'A', 12, '\n'}, -9 * kColumn, 12.0 / 72},
      {"forward feed ESC J 70 keeps the column", {27, 'J', 70}, kColumn, 70.0 / 216},
      {"reverse feed ESC j 46 keeps the column", {27, 'j', 46}, kColumn, -46.0 / 216},
      {"carriage return", {'\r'}, -9 * kColumn, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto marks = MarkCentres(PrintStream(first + c.motion + kDot));
    ASSERT_EQ(marks.size(), 2u);
    Point a = marks[0], b = marks[1];
    // After a reverse feed or a bare carriage return the second dot can be found first, so the
    // pair is put back in printing order.
    if (std::abs(a.x - firstAt.x) > kPx || std::abs(a.y - firstAt.y) > kPx) std::swap(a, b);
    EXPECT_NEAR(a.x, firstAt.x, 0.25 * kPx);
    EXPECT_NEAR(a.y, firstAt.y, 0.25 * kPx);
    EXPECT_NEAR(b.x - a.x, c.dxIn, 0.5 * kPx);
    EXPECT_NEAR(b.y - a.y, c.dyIn, 0.5 * kPx);
  }
}

TEST(VirtualPrinter, BandsHaveTheRealSizeAndColumnsRunTogether) {
  // A rule of 640 columns, and a band with every pin fired in every column.
  Paper rule = PrintStream(Bytes{27, 'l', 16, 27, 'L', 128, 2} + Bytes(640, 0x80));
  auto r = InkedExtent(rule);
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->left, 1.6 - kPin / 2, kPx);
  // The outer centres lie 639 column steps apart, and half a dot sticks out on each side.
  EXPECT_NEAR(r->width, 639 * kColumn + kPin, kPx);  // 640/120 inch, to the dots' edges
  EXPECT_NEAR(r->height, kPin, kPx);

  Paper band = PrintStream(Bytes{27, 'l', 16, 27, 'L', 128, 2} + Bytes(640, 0xFF));
  auto b = InkedExtent(band);
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->top, kTop - kPin / 2, kPx);
  EXPECT_NEAR(b->height, 8 * kPin, kPx);
  // Along the line of each pin the dots of neighbouring columns overlap: no gaps.
  for (int pin = 0; pin < 8; ++pin) {
    // The pixel row through the centre of this pin's dots, pin 0 being the top one.
    int y = static_cast<int>((kTop + pin * kPin) / kPx);
    // The dots' centres run from 1.6 to about 6.93 inches, so the scan from 1.61 to 6.9 stays
    // clear of the rounded ends.
    for (int x = static_cast<int>(1.61 / kPx); x < static_cast<int>((1.6 + 5.3) / kPx); ++x)
      ASSERT_GE(band.InkAt(x, y), 200) << "pin " << pin << " x " << x;
  }
}

TEST(VirtualPrinter, WholePrintoutIsFortyOneBandsTall) {
  auto extent = InkedExtent(PrintStream(testing_support::PrintoutStream(testing_support::SampleDayPage())));
  ASSERT_TRUE(extent);
  EXPECT_NEAR(extent->left, 1.6 - kPin / 2, kPx);
  EXPECT_NEAR(extent->top, kTop - kPin / 2, kPx);
  EXPECT_NEAR(extent->width, 640.0 / 120 - kColumn + kPin, kPx);
  // Rows 0 and 317 have centres 317/72 inch apart; one dot's height makes it 318/72.
  EXPECT_NEAR(extent->height, 318.0 / 72, kPx);  // the frame's rows 0 ... 317
}

// Each stream must leave the sheet bare for its own reason. Twelve feeds of 255/216 inch, for
// instance, come to about 14.2 inches, past the end of an A4 sheet.
TEST(VirtualPrinter, NothingShows) {
  struct Case {
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {"text alone", Text("Hello, paper\r\n")},
      {"after a form feed", Bytes{'\f'} + kDot},
      {"below the bottom edge", Repeat({27, 'J', 255}, 12) + kDot},
      {"a 24-pin image mode", {27, '*', 39, 1, 0, 0xFF, 0xFF, 0xFF}},
      {"an image whose columns never arrive", {27, 'L', 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(InkedExtent(PrintStream(c.bytes)));
  }
}

// The span ends after the header and two columns. Reading on would fire all eight pins and make
// the mark eight times as tall; the expected width is that of two overlapping dots.
TEST(VirtualPrinter, ReadsNothingPastTheEndOfATruncatedImage) {
  // Ten columns announced, two sent; what follows in memory is not the printer's.
  const Bytes memory = {27, 'L', 10, 0, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
  auto extent = InkedExtent(PrintStream(std::span(memory).first(6)));
  ASSERT_TRUE(extent);
  EXPECT_NEAR(extent->height, kPin, kPx);
  EXPECT_NEAR(extent->width, kColumn + kPin, kPx);
}

// Cuts a stream of many commands after every possible byte, so each command also ends inside its
// parameters or its data. There is nothing to compare; the test passes if no call crashes or
// throws.
TEST(VirtualPrinter, EveryCutOfEveryCommandIsSafe) {
  const Bytes zoo = Bytes{27, '@', 27,   '3',  24, 27,  'l', 16, 27, 'L', 3,  0,   1,  2,    3,    27,   'K', 1,   0,
                          9,  27,  '*',  5,    2,  0,   7,   7,  27, '*', 33, 1,   0,  1,    2,    3,    27,  '^', 1,
                          1,  0,   0xFF, 0x80, 27, '?', 'L', 3,  27, '$', 1,  1,   27, '\\', 0xF0, 0xFF, 27,  'D', 8,
                          0,  27,  'B',  2,    0,  27,  'b', 1,  2,  0,   27, 'C', 0,  11,   27,   '&',  0,   65,  66} +
                    Bytes(24, 0x55) + Bytes{27, '(', 'C', 2, 0, 0, 1, 27, 'j', 46, 27, 'J', 70, '\t', 8, 12};
  for (std::size_t n = 0; n <= zoo.size(); ++n) {
    Bytes cut(zoo.begin(), zoo.begin() + static_cast<std::ptrdiff_t>(n));  // exact size, for ASan
    PrintStream(cut);
  }
}

}  // namespace
}  // namespace platform::printing
