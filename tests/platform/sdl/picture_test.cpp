#include "platform/sdl/picture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::sdl::FitPicture;
using platform::sdl::InitialPicture;
using platform::sdl::PictureLayout;

struct FitCase {
  const char* name;
  int frameWidth, frameHeight, areaWidth, areaHeight;
  bool aspect43;
  PictureLayout expected;
};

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
    EXPECT_EQ(FitPicture(c.frameWidth, c.frameHeight, c.areaWidth, c.areaHeight, c.aspect43),
              c.expected);
  }
}

TEST(SdlPicture, StartsAtTheLargestScaleTheDesktopHoldsButAtLeastTwo) {
  EXPECT_EQ(InitialPicture(640, 350, 1280, 1024, false).scale, 2);
  EXPECT_EQ(InitialPicture(640, 350, 2560, 1440, false).scale, 4);
  EXPECT_EQ(InitialPicture(640, 350, 1024, 768, false).scale, 2);
  EXPECT_EQ(InitialPicture(640, 350, 2560, 1440, true).scale, 3);
}

// Each window row shows exactly one screen row, every screen row appears, in order, and
// each screen pixel is a whole block of `scale` window pixels across.
TEST(SdlPicture, RendersCrispRowsAndColumnsInTheCentre) {
  const int width = 4, height = 5;
  std::vector<std::uint8_t> indices(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) indices[y * width + x] = static_cast<std::uint8_t>(y * 2 + (x & 1));
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = 0x100u * i;
  const int targetWidth = 30, targetHeight = 40;
  // 4:3 at scale 7: 28 x 21 window pixels for 5 rows, so rows repeat unevenly.
  const PictureLayout layout = FitPicture(width, height, targetWidth, targetHeight, true);
  ASSERT_EQ(layout.scale, 7);
  std::vector<std::uint32_t> target(targetWidth * targetHeight, 0xDEAD);
  platform::sdl::RenderRows(indices, width, height, colours, layout,
                            {reinterpret_cast<std::uint8_t*>(target.data()), targetWidth * 4,
                             targetWidth, targetHeight},
                            0, height);
  int previousRow = -1;
  for (int y = 0; y < targetHeight; ++y) {
    const bool inside = y >= layout.y && y < layout.y + layout.height;
    if (!inside) {
      for (int x = 0; x < targetWidth; ++x) ASSERT_EQ(target[y * targetWidth + x], 0xDEADu) << y;
      continue;
    }
    const int row = static_cast<int>(target[y * targetWidth + layout.x] / 0x100) / 2;
    ASSERT_TRUE(row == previousRow || row == previousRow + 1) << "window row " << y;
    previousRow = row;
    for (int x = 0; x < targetWidth; ++x) {
      const bool across = x >= layout.x && x < layout.x + layout.width;
      const std::uint32_t expected =
          across ? colours[indices[row * width + (x - layout.x) / layout.scale]] : 0xDEADu;
      ASSERT_EQ(target[y * targetWidth + x], expected) << x << "," << y;
    }
  }
  EXPECT_EQ(previousRow, height - 1);
}

}  // namespace
