/*
 * Checks how a low-resolution picture of palette indices is placed and drawn in a window.
 * FitPicture and InitialPicture choose a whole-number scale and a position, ChangedBoxes finds the
 * parts that differ between two pictures, and RenderBox draws one such part into the target
 * pixels. The drawing tests feed a layout from FitPicture into RenderBox and compare every target
 * pixel, including those that must stay untouched.
 */
#include "platform/sdl/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using platform::sdl::FitPicture;
using platform::sdl::InitialPicture;
using platform::sdl::PictureLayout;
using platform::sdl::ScreenBox;

// The expected layout lists x, y, width, height and scale. With aspect43 set, the height follows
// from the scaled width as three quarters of it, not from the frame's own rows.
struct FitCase {
  const char* name;
  int frameWidth, frameHeight, areaWidth, areaHeight;
  bool aspect43;
  PictureLayout expected;
};

// The scale is the largest whole number that fits both ways. In 1920 x 1080 at 4:3, scale 3 would
// need 1920 x 1440, so scale 2 gives 1280 x 960 at (320, 60). Odd margins round down, as (1279 -
// 640) / 2 = 319 shows. A window too small for scale 1 gets a negative offset, (600 - 640) / 2 =
// -20, so the picture is cut evenly on both sides.
const FitCase kFits[] = {
    {"exact 2x", 640, 350, 1280, 700, false, {0, 0, 1280, 700, 2}},
    {"wider window centres across", 640, 350, 1500, 700, false, {110, 0, 1280, 700, 2}},
    {"taller window centres down", 640, 350, 1280, 1024, false, {0, 162, 1280, 700, 2}},
    {"one pixel short drops a scale", 640, 350, 1279, 700, false, {319, 175, 640, 350, 1}},
    {"full hd", 640, 350, 1920, 1080, false, {0, 15, 1920, 1050, 3}},
    {"4:3 at 2x", 640, 350, 1280, 960, true, {0, 0, 1280, 960, 2}},
    {"4:3 limited by height", 640, 350, 1920, 1080, true, {320, 60, 1280, 960, 2}},
    {"hercules", 720, 348, 1440, 700, false, {0, 2, 1440, 696, 2}},
    {"hercules 4:3", 720, 348, 1440, 1080, true, {0, 0, 1440, 1080, 2}},
    {"smaller than 1x stays 1x", 640, 350, 600, 300, false, {-20, -25, 640, 350, 1}},
};

TEST(SdlPicture, FitsTheLargestWholeScaleCentred) {
  for (const FitCase& c : kFits) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FitPicture(c.frameWidth, c.frameHeight, c.areaWidth, c.areaHeight, c.aspect43), c.expected);
  }
}

TEST(SdlPicture, StartsAtTheLargestScaleTheDesktopHoldsButAtLeastTwo) {
  EXPECT_EQ(InitialPicture(640, 350, 1280, 1024, false).scale, 2);
  EXPECT_EQ(InitialPicture(640, 350, 2560, 1440, false).scale, 4);
  // Only scale 1 would fit in 1024 x 768, as twice 640 is 1280; the minimum of two wins over the
  // desktop's size.
  EXPECT_EQ(InitialPicture(640, 350, 1024, 768, false).scale, 2);
  // At 4:3 and scale 3 the picture is 1920 x 1440, exactly the height of the desktop.
  EXPECT_EQ(InitialPicture(640, 350, 2560, 1440, true).scale, 3);
}

// Each window row shows exactly one screen row, every screen row appears, in order, and
// each screen pixel is a whole block of `scale` window pixels across.
TEST(SdlPicture, RendersCrispRowsAndColumnsInTheCentre) {
  const int width = 4, height = 5;
  // Each index holds its row in the upper part, y * 2, and the parity of its column in the lowest
  // bit. The row can be read back from any pixel, and neighbouring columns differ.
  std::vector<std::uint8_t> indices(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) indices[y * width + x] = static_cast<std::uint8_t>(y * 2 + (x & 1));
  std::uint32_t colours[16];
  // Multiples of 0x100 let the index be recovered by division, and the filler 0xDEAD is not one of
  // them.
  for (int i = 0; i < 16; ++i) colours[i] = 0x100u * i;
  // Across, 30 / 4 allows scale 7, and 28 x 3 / 4 = 21 rows fit in 40. The picture then starts at
  // (1, 9).
  const int targetWidth = 30, targetHeight = 40;
  // 4:3 at scale 7: 28 x 21 window pixels for 5 rows, so rows repeat unevenly.
  const PictureLayout layout = FitPicture(width, height, targetWidth, targetHeight, true);
  ASSERT_EQ(layout.scale, 7);
  std::vector<std::uint32_t> target(targetWidth * targetHeight, 0xDEAD);
  platform::sdl::RenderBox(indices, width, height, colours, layout,
                           {reinterpret_cast<std::uint8_t*>(target.data()), targetWidth * 4, targetWidth, targetHeight},
                           {0, height, 0, width});
  // Starting at -1 forces the first row shown to be row 0. Together with the steps of at most one
  // and the final check for the last row, this proves that no row is skipped.
  int previousRow = -1;
  for (int y = 0; y < targetHeight; ++y) {
    const bool inside = y >= layout.y && y < layout.y + layout.height;
    if (!inside) {
      for (int x = 0; x < targetWidth; ++x) ASSERT_EQ(target[y * targetWidth + x], 0xDEADu) << y;
      continue;
    }
    // Undoes both encodings: dividing by 0x100 gives the index, and halving that gives the screen
    // row.
    const int row = static_cast<int>(target[y * targetWidth + layout.x] / 0x100) / 2;
    ASSERT_TRUE(row == previousRow || row == previousRow + 1) << "window row " << y;
    previousRow = row;
    for (int x = 0; x < targetWidth; ++x) {
      const bool across = x >= layout.x && x < layout.x + layout.width;
      const std::uint32_t expected = across ? colours[indices[row * width + (x - layout.x) / layout.scale]] : 0xDEADu;
      ASSERT_EQ(target[y * targetWidth + x], expected) << x << "," << y;
    }
  }
  EXPECT_EQ(previousRow, height - 1);
}

// A picture 16 x 40 with pixels changed at (column, row); the boxes must hold every
// changed pixel and nothing outside the rows and columns they span.
struct ChangeCase {
  const char* name;
  // Pairs are (column, row), while a ScreenBox lists rows first and its ends are exclusive: the
  // change {5, 7} gives the box {7, 8, 5, 6}.
  std::vector<std::pair<int, int>> changed;
  std::vector<ScreenBox> expected;
};

TEST(SdlPicture, FindsWhatChangedAsFewTightBoxes) {
  // Changes in nearby rows share a box: rows 3 and 10 unite, rows 27 and 36 do not. A distance of
  // exactly eight rows is not pinned by any case.
  const ChangeCase cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 7}}, {{7, 8, 5, 6}}},
      {"a short gap stays one box, columns united", {{2, 3}, {9, 10}}, {{3, 11, 2, 10}}},
      {"a long gap makes two", {{2, 3}, {9, 30}}, {{3, 4, 2, 3}, {30, 31, 9, 10}}},
      {"first and last pixel", {{0, 0}, {15, 39}}, {{0, 1, 0, 1}, {39, 40, 15, 16}}},
      {"one row's ends", {{0, 20}, {15, 20}}, {{20, 21, 0, 16}}},
      {"rows 9 apart are boxes of their own, 7 apart one",
       {{0, 0}, {0, 9}, {0, 18}, {0, 27}, {1, 36}, {3, 39}},
       {{0, 1, 0, 1}, {9, 10, 0, 1}, {18, 19, 0, 1}, {27, 28, 0, 1}, {36, 40, 1, 4}}},
  };
  const int width = 16, height = 40;
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> before(width * height, 1), after = before;
    for (auto [x, y] : c.changed) after[y * width + x] = 9;
    EXPECT_EQ(platform::sdl::ChangedBoxes(before, after, width, height), c.expected);
  }
  // Changes far apart in a tall picture: still at most eight boxes, each change inside one.
  const int tall = 200;
  std::vector<std::uint8_t> before(width * tall, 1), after = before;
  // Twenty single-row changes ten rows apart, in varying columns. By the distance rule alone they
  // would make twenty boxes, so the limit of eight has to unite some of them.
  for (int y = 0; y < tall; y += 10) after[y * width + y % width] = 2;
  const std::vector<ScreenBox> boxes = platform::sdl::ChangedBoxes(before, after, width, tall);
  EXPECT_EQ(boxes.size(), 8u);
  for (int y = 0; y < tall; y += 10) {
    const int x = y % width;
    EXPECT_TRUE(std::any_of(
        boxes.begin(), boxes.end(),
        [&](const ScreenBox& b) { return y >= b.firstRow && y < b.endRow && x >= b.firstColumn && x < b.endColumn; }))
        << x << "," << y;
  }
}

// A box is drawn where the whole picture would put it, and nothing else is touched.
TEST(SdlPicture, RendersABoxExactlyWhereTheWholePictureHasIt) {
  const int width = 10, height = 6;
  std::vector<std::uint8_t> indices(width * height);
  // A cycle of 13 against a width of 10 makes neighbours differ both across and down, so a box
  // drawn one pixel off is noticed.
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 13);
  std::uint32_t colours[16];
  // No colour is 0, which leaves 0 free to mark target pixels that were never drawn.
  for (int i = 0; i < 16; ++i) colours[i] = 0x10u + i;
  // The picture takes 20 x 15 pixels here, 15 window rows for 6 screen rows.
  const int targetWidth = 25, targetHeight = 20;  // scale 2, 4:3: rows repeat unevenly
  const PictureLayout layout = FitPicture(width, height, targetWidth, targetHeight, true);
  // Each call starts from a zeroed target, so the result shows only what that one box wrote.
  auto render = [&](const ScreenBox& box) {
    std::vector<std::uint32_t> target(targetWidth * targetHeight, 0);
    platform::sdl::RenderBox(
        indices, width, height, colours, layout,
        {reinterpret_cast<std::uint8_t*>(target.data()), targetWidth * 4, targetWidth, targetHeight}, box);
    return target;
  };
  const std::vector<std::uint32_t> whole = render({0, height, 0, width});
  // Rows 2 to 4 and columns 3 to 6. Four columns at scale 2 make a rectangle 8 pixels wide.
  const ScreenBox box{2, 5, 3, 7};
  const std::vector<std::uint32_t> part = render(box);
  // The target has no pixels and no pitch, as only its width and height are needed to place the
  // rectangle.
  const auto rect = platform::sdl::WindowRectOf(box, height, layout, {nullptr, 0, targetWidth, targetHeight});
  // An empty rectangle would let the comparison below pass with nothing drawn at all.
  ASSERT_GT(rect.w, 0);
  ASSERT_GT(rect.h, 0);
  EXPECT_EQ(rect.w, (box.endColumn - box.firstColumn) * layout.scale);
  for (int y = 0; y < targetHeight; ++y)
    for (int x = 0; x < targetWidth; ++x) {
      const bool inside = x >= rect.x && x < rect.x + rect.w && y >= rect.y && y < rect.y + rect.h;
      // Inside the rectangle the part must equal the full drawing, which also proves that the
      // uneven row repeats fall in the same places.
      ASSERT_EQ(part[y * targetWidth + x], inside ? whole[y * targetWidth + x] : 0u) << x << "," << y;
    }
}

}  // namespace
