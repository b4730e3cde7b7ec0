/*
 * Draws glyph codes at one fixed cell of a VGA page and compares the pixels set there with the
 * area and colour allowed for each code. One sweep covers the 256 codes and their erasure; the
 * other tests pin a few exact shapes and the run and pixel primitives. The sweep and the shape
 * test clear the page before each code, since leftovers would count against the next one.
 */
#include "gfx/glyphs/glyph.h"

#include <gtest/gtest.h>

#include "gfx/charset.h"
#include "gfx/graph/graph.h"
#include "support/page_pixels.h"
#include "support/test_machine.h"

namespace glyphs {
namespace {

using testing_support::Pixel;
using testing_support::SetPixels;

constexpr int kX = 100, kY = 50;

struct Zone {
  int left, right, top, bottom;  // inclusive, relative to the cell DrawCode is given
};

// Where each kind of glyph may draw.
Zone ZoneOf(std::uint8_t code) {
  // The first match wins, so single codes come before the classes that might also claim them. With
  // the cell at (100, 50), code 92 may touch only columns 92 to 100 of row 64.
  if (code == 92) return {-8, 0, 14, 14};
  if (code == gfx::kOverhangBase) return {-5, 7, -3, 13};
  if (code == 205 || code == 215 || code == 216) return {-8, 0, 13, 17};
  if (gfx::IsNonSpacingMark(code)) return {-8, 0, -9, 0};
  if (gfx::IsAltLetter(code)) return {0, 7, -1, 13};
  if (gfx::IsNationalCode(code)) return {0, 7, 0, 13};
  return {0, 7, 3, 13};
}

class GlyphTest : public ::testing::Test {
 protected:
  void SetUp() override { graph::InitGraph(graph::kVga, 0); }
  std::set<Pixel> Draw(std::uint8_t code, int colour, std::int16_t* xOut = nullptr) {
    graph::SetColor(colour);
    // DrawCode can move x, so each call starts from a fresh copy of kX.
    std::int16_t x = kX;
    DrawCode(code, x, kY);
    if (xOut) *xOut = x;
    return SetPixels();
  }
  testing_support::TestMachine machine_;
};

TEST_F(GlyphTest, EveryGlyphStaysInItsZoneAndErasesToNothing) {
  int withGlyph = 0;
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<std::uint8_t>(c);
    graph::ClearViewPort();
    std::int16_t x = 0;
    auto pixels = Draw(code, 6, &x);
    ASSERT_EQ(GlyphOf(code) != nullptr, gfx::HasGlyph(code)) << c;
    if (!gfx::HasGlyph(code)) {
      EXPECT_TRUE(pixels.empty()) << c;
      continue;
    }
    ++withGlyph;
    EXPECT_EQ(x, gfx::IsNonSpacingMark(code) ? kX - 8 : kX) << c;
    // The space has a glyph that draws nothing, so it counts in withGlyph yet must leave the page
    // empty.
    EXPECT_EQ(pixels.empty(), code == ' ') << c;
    Zone zone = ZoneOf(code);
    for (const Pixel& p : pixels) {
      EXPECT_TRUE(p.x >= kX + zone.left && p.x <= kX + zone.right && p.y >= kY + zone.top && p.y <= kY + zone.bottom)
          << "code " << c << " at column " << p.x - kX << ", row " << p.y - kY;
      EXPECT_EQ(p.colour, 6);
    }
    // Drawn over the first drawing without clearing: a pixel that the second pass misses stays set
    // and fails the check.
    Draw(code, 0);
    EXPECT_TRUE(SetPixels().empty()) << c;
  }
  EXPECT_EQ(withGlyph, 180);
}

TEST_F(GlyphTest, FixedShapes) {
  auto row = [](int x1, int x2, int y) {
    std::set<Pixel> pixels;
    for (int x = x1; x <= x2; ++x) pixels.insert({x, y, 15});
    return pixels;
  };
  auto both = [](std::set<Pixel> a, const std::set<Pixel>& b) {
    a.insert(b.begin(), b.end());
    return a;
  };
  // Pixels are absolute: row 57 is kY + 7, and columns 101 to 106 are kX + 1 to kX + 6.
  struct Case {
    std::uint8_t code;
    std::set<Pixel> pixels;
  } cases[] = {
      {45, row(101, 106, 57)},
      {46, both(row(103, 104, 60), row(103, 104, 61))},
      {95, row(100, 107, 63)},
      {92, row(92, 100, 64)},
  };
  for (const Case& k : cases) {
    graph::ClearViewPort();
    EXPECT_EQ(Draw(k.code, 15), k.pixels) << int(k.code);
  }
}

TEST_F(GlyphTest, RunsIncludeBothEndsAndNothingWhenReversed) {
  graph::SetColor(3);
  HRun(10, 12, 5);
  VRun(20, 7, 8);
  HRun(30, 29, 5);
  VRun(40, 9, 8);
  PlotPixel(50, 1);
  EXPECT_EQ(SetPixels(), (std::set<Pixel>{{10, 5, 3}, {11, 5, 3}, {12, 5, 3}, {20, 7, 3}, {20, 8, 3}, {50, 1, 3}}));
}

}  // namespace
}  // namespace glyphs
