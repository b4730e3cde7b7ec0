/*
 * Checks the drawing library against a test machine, on VGA and, where the modes differ, on
 * Hercules. Each test builds its machine first and then enters graphics, because the drawing calls
 * take no machine argument. Results are read in two ways: GetPixel goes through the active page
 * and viewport, while ScreenPage looks at the raw page and so shows where a pixel really landed.
 * The later tests cover the image record: its size, its byte layout, copying and inverting, and
 * records that do not fit the mode or are cut short.
 */
#include "gfx/graph/graph.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_machine.h"

namespace graph {
namespace {

using platform::Adapter;
using testing_support::TestMachine;

void Enter(Adapter adapter) { InitGraph(adapter == Adapter::Hercules ? kHercMono : kVga, 0); }

// The page holds one byte per pixel, row after row, so on VGA pixel (100, 50) is at index 50 * 640
// + 100, whatever the viewport.
const std::uint8_t* ScreenPage(TestMachine& m, int page) { return m.machine().video().Page(page); }

int CountSet(TestMachine& m, int page) {
  auto& video = m.machine().video();
  int n = 0;
  for (int i = 0; i < video.width() * video.height(); ++i) n += ScreenPage(m, page)[i] != 0;
  return n;
}

TEST(Graph, ModesHaveTheirSizeAndHighestColour) {
  struct Case {
    Adapter adapter;
    int maxX, maxY, colour;
  } cases[] = {{Adapter::Vga, 639, 349, 15}, {Adapter::Hercules, 719, 347, 1}};
  for (const auto& c : cases) {
    TestMachine m(c.adapter);
    int driver = 0, mode = 0;
    DetectGraph(driver, mode);
    EXPECT_EQ(driver, c.adapter == Adapter::Hercules ? kHercMono : kVga);
    InitGraph(driver, mode);
    EXPECT_EQ(GetMaxX(), c.maxX);
    EXPECT_EQ(GetMaxY(), c.maxY);
    EXPECT_EQ(GetColor(), c.colour);
  }
}

TEST(Graph, RectanglesIncludeBothCorners) {
  TestMachine m;
  Enter(Adapter::Vga);
  SetFillStyle(kSolidFill, 4);
  Bar(10, 20, 12, 21);
  // Both corners count: columns 10 to 12 times rows 20 to 21 make 6 pixels.
  EXPECT_EQ(CountSet(m, 0), 6);
  EXPECT_EQ(GetPixel(10, 20), 4);
  EXPECT_EQ(GetPixel(12, 21), 4);
  EXPECT_EQ(GetPixel(13, 21), 0);

  SetColor(2);
  Rectangle(100, 100, 104, 103);
  EXPECT_EQ(GetPixel(100, 100), 2);
  EXPECT_EQ(GetPixel(104, 103), 2);
  EXPECT_EQ(GetPixel(102, 101), 0) << "outline only";
  // The outline is 5 wide and 4 high: two rows of 5 and two more pixels in each of the 2 rows
  // between, 14 in all, added to the 6 of the bar.
  EXPECT_EQ(CountSet(m, 0), 6 + 14);

  SetColor(3);
  Line(200, 10, 203, 13);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(GetPixel(200 + i, 10 + i), 3);
}

TEST(Graph, ViewportOffsetsAndClips) {
  TestMachine m;
  Enter(Adapter::Vga);
  SetViewPort(100, 50, 199, 99, true);
  PutPixel(0, 0, 7);
  EXPECT_EQ(ScreenPage(m, 0)[50 * 640 + 100], 7);
  PutPixel(100, 0, 7);  // one past the right edge
  PutPixel(-1, 0, 7);
  EXPECT_EQ(CountSet(m, 0), 1);
  SetFillStyle(kSolidFill, 1);
  Bar(-10, -10, 500, 500);
  // The bar reaches past the viewport on all four sides, so only the 100 by 50 pixels inside may
  // be set. The next two checks look at rows 49 and 100, directly above and below it.
  EXPECT_EQ(CountSet(m, 0), 100 * 50);
  EXPECT_EQ(ScreenPage(m, 0)[49 * 640 + 100], 0);
  EXPECT_EQ(ScreenPage(m, 0)[100 * 640 + 100], 0);
  ClearViewPort();
  EXPECT_EQ(CountSet(m, 0), 0);
}

TEST(Graph, HerculesLayoutOriginIsFortyPixelsIn) {
  TestMachine m(Adapter::Hercules);
  Enter(Adapter::Hercules);
  SetViewPort(40, 0, GetMaxX(), GetMaxY(), true);
  PutPixel(0, 0, 14);
  EXPECT_EQ(ScreenPage(m, 0)[40], 1) << "any colour but 0 is the one foreground";
  EXPECT_EQ(GetPixel(0, 0), 1);
  // With the viewport starting at column 40, x = 700 means screen column 740, past the last column
  // 719.
  EXPECT_EQ(GetPixel(700, 0), 0) << "beyond the screen reads as background";
}

TEST(Graph, PagesAreIndependent) {
  TestMachine m;
  Enter(Adapter::Vga);
  SetActivePage(1);
  SetFillStyle(kSolidFill, 5);
  Bar(0, 0, 9, 9);
  EXPECT_EQ(CountSet(m, 0), 0);
  EXPECT_EQ(CountSet(m, 1), 100);
  EXPECT_EQ(GetPixel(0, 0), 5);
  SetActivePage(0);
  EXPECT_EQ(GetPixel(0, 0), 0);
  EXPECT_EQ(m.machine().video().visual_page(), 0);
  SetVisualPage(1);
  EXPECT_EQ(m.machine().video().visual_page(), 1);
}

TEST(Graph, FillPolyFillsInsideAndDrawsOutline) {
  TestMachine m;
  Enter(Adapter::Vga);
  SetColor(14);
  SetFillStyle(kSolidFill, 2);
  Point square[] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  FillPoly(square);
  EXPECT_EQ(GetPixel(10, 10), 14);
  EXPECT_EQ(GetPixel(20, 15), 14);
  EXPECT_EQ(GetPixel(15, 15), 2);
  EXPECT_EQ(GetPixel(21, 15), 0);
  // The outline lies on the corner points, so the whole figure is 11 by 11 pixels, not 10 by 10.
  EXPECT_EQ(CountSet(m, 0), 121);
}

TEST(Graph, ImageSizeFollowsPlaneRows) {
  TestMachine m;
  Enter(Adapter::Vga);
  // Columns 130 to 515 are 386 pixels, rounded up to 49 bytes per plane row; there are 4 planes
  // and 216 rows, plus 6 bytes outside the pixel data.
  EXPECT_EQ(ImageSize(130, 80, 515, 295), 6u + 4u * 49u * 216u);
  EXPECT_EQ(ImageSize(0, 0, 639, 90), 6u + 4u * 80u * 91u);
  EXPECT_EQ(ImageSize(0, 0, 215, 0), 114u);
}

TEST(Graph, ImageLayoutIsPlanesThreeToZeroLeftmostPixelInBitSeven) {
  TestMachine m;
  Enter(Adapter::Vga);
  PutPixel(0, 0, 9);  // planes 3 and 0
  PutPixel(8, 0, 6);  // planes 2 and 1, second byte of each plane row
  std::vector<std::uint8_t> image(ImageSize(0, 0, 8, 0));
  // Nine pixels need two bytes in each plane row, and the ninth sits in bit 7 of the second byte.
  GetImage(0, 0, 8, 0, image);
  std::vector<std::uint8_t> expected = {8,    0,    0, 0,  // width - 1, height - 1
                                        0x80, 0x00,        // plane 3
                                        0x00, 0x80,        // plane 2
                                        0x00, 0x80,        // plane 1
                                        0x80, 0x00,        // plane 0
                                        0,    0};
  EXPECT_EQ(image, expected);
}

TEST(Graph, ImageRoundTripAndInvertInBothModes) {
  for (Adapter adapter : {Adapter::Vga, Adapter::Hercules}) {
    SCOPED_TRACE(adapter == Adapter::Vga ? "vga" : "hercules");
    TestMachine m(adapter);
    Enter(adapter);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) PutPixel(x, y, (x * 3 + y * 5) % 16);
    std::vector<std::uint8_t> image(ImageSize(0, 0, 12, 6));
    GetImage(0, 0, 12, 6, image);
    PutImage(100, 50, image, kCopyPut);
    PutImage(200, 50, image, kNotPut);
    // The highest colour has all its bits set, 15 or 1, so inverting a colour is the same as
    // subtracting it from the mask: 6 becomes 9 on VGA.
    int mask = GetMaxColor();
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 13; ++x) {
        // Read back from the screen rather than computed again, because Hercules has stored each
        // colour but 0 as 1.
        int original = GetPixel(x, y);
        EXPECT_EQ(GetPixel(100 + x, 50 + y), original);
        EXPECT_EQ(GetPixel(200 + x, 50 + y), mask - original);
      }
    }
  }
}

TEST(Graph, HerculesShowsOnlyPlaneThreeOfAColourRow) {
  TestMachine m(Adapter::Hercules);
  Enter(Adapter::Hercules);
  // A one-row 16-colour record: plane 3 row 0x80, planes 2..0 row 0xFF.
  std::vector<std::uint8_t> record = {7, 0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0, 0};
  PutImage(0, 0, record, kCopyPut);
  EXPECT_EQ(GetPixel(0, 0), 1);
  for (int x = 1; x < 8; ++x) EXPECT_EQ(GetPixel(x, 0), 0);
  EXPECT_EQ(GetPixel(0, 1), 0) << "the next bytes are not read as a second row";
}

TEST(Graph, TruncatedImageDrawsOnlyItsCompleteRows) {
  TestMachine m;
  Enter(Adapter::Vga);
  // Claims 8 x 100 but holds a single row.
  std::vector<std::uint8_t> record = {7, 0, 99, 0, 0xFF, 0, 0, 0};
  // The 4 header bytes and one row of 4 plane bytes are all there is, so drawing has to stop after
  // the first of the 100 rows.
  PutImage(0, 0, record, kCopyPut);
  EXPECT_EQ(CountSet(m, 0), 8);
  PutImage(636, 348, record, kCopyPut);  // runs off the screen's corner
  // From column 636 only 4 of the 8 pixels are on the screen, which brings the total from 8 to 12.
  EXPECT_EQ(CountSet(m, 0), 12);
}

}  // namespace
}  // namespace graph
