/*
 * Draws coded text on a VGA test machine and compares the sets of lit pixels. An expected picture
 * comes from single glyph routines placed by hand, or from another text drawn the same way and
 * shifted. Both drawing helpers clear the screen and set colour 5 first, which keeps a set free of
 * earlier drawing. The centring test only compares x values and needs no machine.
 */
#include "gfx/text.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/charset.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "support/page_pixels.h"
#include "support/test_machine.h"

namespace gfx {
namespace {

using testing_support::Pixel;
using testing_support::SetPixels;
using testing_support::Shifted;
using testing_support::Without;

constexpr std::int16_t kX = 200, kY = 100;
const std::uint8_t kKo = *CodeForUnicode(U'ก');
const std::uint8_t kKho = *CodeForUnicode(U'ข');

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    graph::InitGraph(graph::kVga, 0);
    graph::SetColor(5);
  }
  std::set<Pixel> Drawn(const std::vector<std::uint8_t>& text, std::int16_t x = kX) {
    graph::ClearViewPort();
    graph::SetColor(5);
    DrawText(x, kY, text);
    return SetPixels();
  }
  // One glyph routine with its cell at x, outside DrawText.
  std::set<Pixel> Routine(std::vector<std::pair<std::uint8_t, int>> cells) {
    graph::ClearViewPort();
    graph::SetColor(5);
    // Each cell's x comes from the list and gx is set afresh, so no pen movement carries from one
    // code to the next.
    for (auto [code, x] : cells) {
      std::int16_t gx = static_cast<std::int16_t>(x);
      glyphs::DrawCode(code, gx, kY);
    }
    return SetPixels();
  }
  testing_support::TestMachine machine_;
};

// A mark is handed the pen position and draws to the left of it: in the row with 215 the pen
// stands at 208 after the first letter, the mark lands in the cell at 200, and the next letter
// still starts at 208. In the control code row 7 and 127 use up 208 and 216, so the next glyph is
// at 224.
TEST_F(TextTest, CodesArePlacedCellByCell) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> text;
    std::vector<std::pair<std::uint8_t, int>> expected;  // glyph routine, cell x
  } cases[] = {
      {"96 takes no cell", {65, 96, 66}, {{65, kX}, {66, kX + 8}}},
      {"20 takes no cell", {20, 65, 20, 20, 66}, {{65, kX}, {66, kX + 8}}},
      {"126 shows the dot", {126, 65}, {{46, kX}, {65, kX + 8}}},
      {"control and unassigned codes take a cell",
       {65, 7, 127, 200 - 70, 66},
       {{65, kX}, {200 - 70, kX + 24}, {66, kX + 32}}},
      {"a mark under lands in the previous cell", {kKo, 215, kKho}, {{kKo, kX}, {215, kX + 8}, {kKho, kX + 8}}},
      {"a mark first in a text reaches left", {215, 65}, {{215, kX}, {65, kX}}},
      {"the rule under", {65, 92}, {{65, kX}, {92, kX + 8}}},
  };
  for (const Case& k : cases) EXPECT_EQ(Drawn(k.text), Routine(k.expected)) << k.name;
}

TEST_F(TextTest, StackedMarksAreLiftedOverUpperMarksAndSaraAm) {
  // The pixels a code adds to the text before it, so that the letters cancel out and only the
  // mark's place is compared.
  auto mark = [&](std::vector<std::uint8_t> before, std::uint8_t code) {
    auto base = Drawn(before);
    before.push_back(code);
    return Without(Drawn(before), base);
  };
  for (std::uint8_t code : {std::uint8_t{224}, std::uint8_t{228}, std::uint8_t{235}}) {
    // After a spacing code at the same pen position, and over the same cell.
    auto plain = mark({kKo, kKo, kKo}, code);
    auto sameCell = mark({kKo, kKo}, code);
    ASSERT_EQ(sameCell, Shifted(plain, -8, 0));
    for (std::uint8_t upper = 217; upper <= 222; ++upper)
      EXPECT_EQ(mark({kKo, kKo, upper}, code), Shifted(sameCell, 0, -5)) << int(code) << " after " << int(upper);
    // 207 takes a cell, so the pen is at 224 as for plain; the extra 8 to the left puts the mark
    // over the letter before 207.
    EXPECT_EQ(mark({kKo, kKo, kOverhangBase}, code), Shifted(plain, -8, -5)) << int(code) << " after 207";
    EXPECT_EQ(mark({kKo, kKo, 215}, code), sameCell) << int(code) << " after a mark under";
  }
  // A mark that is not stacked is never lifted.
  auto both = Drawn({kKo, kKo, 217});
  auto alone = Drawn({kKo, kKo, 223});
  both.insert(alone.begin(), alone.end());
  EXPECT_EQ(Drawn({kKo, kKo, 217, 223}), both);
}

// The 8 taken off the pen cancels the advance of one cell, so a mark leaves the next letter where
// it would have stood.
TEST_F(TextTest, DrawGlyphMovesThePenBackOnlyForMarks) {
  struct Case {
    std::uint8_t code, previous;
    int dx;
  } cases[] = {{65, 32, 0},    {kOverhangBase, kKo, 0}, {215, kKo, -8}, {92, 65, -8},
               {224, 217, -8}, {224, 207, -8},          {235, 207, -8}, {0, 32, 0}};
  for (const Case& k : cases) {
    std::int16_t x = kX, y = kY;
    DrawGlyph(k.code, k.previous, x, y);
    EXPECT_EQ(x, kX + k.dx) << int(k.code);
    EXPECT_EQ(y, kY) << int(k.code);
  }
}

TEST_F(TextTest, OnlyTheFirst160BytesAreDrawn) {
  // Started far enough left that the 160th cell and the one after it are on the screen.
  constexpr std::int16_t x = 632 - 8 * 160;
  std::vector<std::uint8_t> text(160, 'H');
  // x is -648, so the 160th cell starts at 624 and a 161st would start at 632. The differing
  // letter makes an overrun visible.
  text.resize(200, 'X');
  auto drawn = Drawn(text, x);
  EXPECT_EQ(drawn, Drawn(std::vector<std::uint8_t>(text.begin(), text.begin() + 160), x));
  EXPECT_NE(drawn, Drawn(std::vector<std::uint8_t>(text.begin(), text.begin() + 159), x));
}

TEST_F(TextTest, ColourZeroErasesExactlyAndTheCallersColourStays) {
  std::vector<std::uint8_t> text = {kKo, 217, 224, kKho, 207, 225, 'A', 130, 215, 92, 126};
  graph::ClearViewPort();
  graph::SetColor(9);
  DrawText(kX, kY, text);
  EXPECT_EQ(graph::GetColor(), 9);
  // Keeps the colour loop and the erase check below from passing on an empty screen.
  ASSERT_FALSE(SetPixels().empty());
  for (const Pixel& p : SetPixels()) ASSERT_EQ(p.colour, 9);
  graph::SetColor(0);
  DrawText(kX, kY, text);
  EXPECT_TRUE(SetPixels().empty());
  EXPECT_EQ(graph::GetColor(), 0);
}

// x is 320 less 4 for each counted code: 80 give 0, 81 give -4, and the ten letters among 13 bytes
// give 280. Bytes past the 160th do not count, so 200 letters give 320 - 640.
TEST(Centring, CountsOnlyTheCentringCodes) {
  std::vector<std::uint8_t> tenThaiThreeMarks = {161, 162, 215, 163, 164, 224, 165, 166, 167, 168, 228, 169, 170};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> text;
    int x;
  } cases[] = {
      {"empty", {}, 320},
      {"80 cells", std::vector<std::uint8_t>(80, 'A'), 0},
      {"81 cells", std::vector<std::uint8_t>(81, 'A'), -4},
      {"national letters and marks", tenThaiThreeMarks, 280},
      {"skipped, control, Alt letters, unassigned", {'A', 20, 96, 7, 130, 127, 229, 'B'}, 312},
      {"160 and 205 count", {160, 160, 205}, 308},
      {"cut at 160 bytes", std::vector<std::uint8_t>(200, 'A'), -320},
  };
  for (const Case& k : cases) EXPECT_EQ(CentreX(k.text), k.x) << k.name;
  EXPECT_EQ(CentreXForCount(0), 320);
  EXPECT_EQ(CentreXForCount(81), -4);
}

}  // namespace
}  // namespace gfx
