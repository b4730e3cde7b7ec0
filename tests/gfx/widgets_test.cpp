/*
 * Checks the drawn controls by their pixels. Some tests read single pixels; others compose the
 * expected picture on page 1, let the widget draw on page 0 and compare the two pages whole. A
 * drawing test creates its TestMachine, then calls Start, then draws. Colour and fill left behind
 * are checked in places too, since they carry over into whatever is drawn next.
 */
#include "gfx/widgets.h"

#include <gtest/gtest.h>

#include <vector>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/text_literal.h"
#include "gfx/texts.h"
#include "support/test_machine.h"

namespace gfx {
namespace {

using testing_support::TestMachine;

std::vector<std::uint8_t> Page(TestMachine& m, int page) {
  auto& video = m.machine().video();
  const std::uint8_t* p = video.Page(page);
  return {p, p + video.width() * video.height()};
}

void Start(platform::Adapter adapter = platform::Adapter::Vga) {
  InitDisplay();
  SetScreenViewPort();
  (void)adapter;
}

constexpr auto kLabel = LB_TEXT("กขคงจ");

TEST(Widgets, HalfRoundedGoesAwayFromZero) {
  // Plain integer division would give 3 for 7 and -3 for -7.
  struct Case {
    int in, out;
  } cases[] = {{7, 4}, {-7, -4}, {-3, -2}, {10, 5}, {0, 0}, {1, 1}, {-1, -1}};
  for (auto c : cases) EXPECT_EQ(HalfRounded(c.in), c.out) << c.in;
}

TEST(Widgets, FilledPanelLeavesTheBandBetweenOutlineAndBar) {
  TestMachine m;
  Start();
  graph::SetFillStyle(graph::kSolidFill, 9);
  graph::Bar(0, 0, 639, 40);
  SetDrawColor(14);
  FilledPanel({4, 2, 635, 34});
  // The fill must reach (7, 4) and (632, 32), three columns and two rows in from the outline's
  // corners, while columns 6 and 633 keep the backdrop's 9.
  EXPECT_EQ(graph::GetPixel(4, 2), 14);
  EXPECT_EQ(graph::GetPixel(5, 3), 9);
  EXPECT_EQ(graph::GetPixel(634, 33), 9);
  EXPECT_EQ(graph::GetPixel(6, 4), 9);
  EXPECT_EQ(graph::GetPixel(7, 4), 14);
  EXPECT_EQ(graph::GetPixel(632, 32), 14);
  EXPECT_EQ(graph::GetPixel(633, 32), 9);
}

// The widget with its label equals the widget without one plus the label drawn alone
// where it should stand.
TEST(Widgets, LabelsStandWhereTheirCellCountPutsThem) {
  // Five cells of 8 pixels make 40. A 50-pixel width leaves 10, half of it 5, so the label starts
  // at 235; a 37-pixel width leaves -3, its half rounded to -2, so it starts at 228, left of the
  // frame.
  struct Case {
    const char* name;
    int cells, x1, y1, x2, y2, labelX, labelY;
  } cases[] = {
      {"even difference", 5, 230, 176, 280, 200, 235, 179},
      {"negative odd difference", 5, 230, 176, 267, 200, 228, 179},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestMachine m;
    Start();
    graph::SetActivePage(1);
    FramedButton(c.cells, {c.x1, c.y1, c.x2, c.y2}, {});
    graph::SetColor(15);
    DrawText(static_cast<std::int16_t>(c.labelX), static_cast<std::int16_t>(c.labelY), kLabel);
    graph::SetActivePage(0);
    graph::SetColor(3);
    FramedButton(c.cells, {c.x1, c.y1, c.x2, c.y2}, kLabel.view());
    EXPECT_EQ(graph::GetColor(), 3);
    EXPECT_EQ(Page(m, 0), Page(m, 1));
  }
}

TEST(Widgets, MessageBoxCentresOnTheScreenNotTheBox) {
  // 66 cells make 528 pixels, and (640 - 528) / 2 = 56 for either box. Centring in the box would
  // also give 56 for x1 = 4, but 104 for x1 = 100, so the second value tells the two apart.
  for (int x1 : {4, 100}) {
    TestMachine m;
    Start();
    SetDrawColor(7);
    graph::SetActivePage(1);
    MessageBox(66, {x1, 315, 635, 345}, {});
    graph::SetColor(0);
    DrawText(56, 326, kLabel);
    graph::SetActivePage(0);
    SetDrawColor(7);
    MessageBox(66, {x1, 315, 635, 345}, kLabel.view());
    EXPECT_EQ(graph::GetColor(), 7);
    EXPECT_EQ(Page(m, 0), Page(m, 1)) << x1;
  }
}

TEST(Widgets, TitleBarShowsTheNumberAfterTheIndex) {
  constexpr auto kTitle = LB_TEXT("บันทึก");
  const auto file = AsciiBytes("JAN1995.DTA");
  struct Case {
    int number;
    const char* shown;  // nullptr: nothing at the number's place
  } cases[] = {{-1, nullptr}, {0, "1"}, {30, "31"}};
  for (const auto& c : cases) {
    TestMachine m;
    Start();
    SetDrawColor(7);
    graph::SetActivePage(1);
    TitleBar(kTitle.view(), file, -1);
    graph::SetActivePage(0);
    SetDrawColor(7);
    TitleBar(kTitle.view(), file, c.number);
    EXPECT_EQ(graph::GetColor(), 15);
    if (c.shown != nullptr) {
      ByteString<32> s(kNumberLabel.view());
      s.Append(AsciiBytes(c.shown));
      // Page 0 is still active: writing the expected text over the widget's own in the bar's
      // colour 7 wipes it out. The pages then match only if the widget drew that text at that
      // place.
      graph::SetColor(7);
      DrawText(570, 14, s);
    }
    EXPECT_EQ(Page(m, 0), Page(m, 1)) << c.number;
  }
}

TEST(Widgets, BevelButtonRaisedLookAndLeftoverState) {
  TestMachine m;
  Start();
  BevelButton({10, 10, 60, 40}, 7, 15, 8);
  EXPECT_EQ(graph::GetPixel(30, 25), 7) << "face";
  EXPECT_EQ(graph::GetPixel(30, 11), 15) << "top bevel";
  EXPECT_EQ(graph::GetPixel(11, 25), 15) << "left bevel";
  EXPECT_EQ(graph::GetPixel(30, 39), 8) << "bottom bevel";
  EXPECT_EQ(graph::GetPixel(59, 25), 8) << "right bevel";
  EXPECT_EQ(graph::GetPixel(10, 10), 0) << "outline in colour 0";
  EXPECT_EQ(graph::GetColor(), 0);
  graph::Bar(100, 100, 100, 100);
  EXPECT_EQ(graph::GetPixel(100, 100), 8) << "fill left in the shade colour";
}

TEST(Widgets, HerculesButtonsAreOutlinesAndPanelsClearTheirMargin) {
  TestMachine m(platform::Adapter::Hercules);
  Start();
  graph::SetActivePage(1);
  FramedButton(5, {230, 170, 280, 190}, {});
  graph::SetActivePage(0);
  BevelButton({230, 170, 280, 190}, 7, 15, 8);
  EXPECT_EQ(Page(m, 0), Page(m, 1));
  EXPECT_EQ(graph::GetColor(), 15);

  // Lit everywhere first, so that pixels the panel clears can be told from those it never touched.
  graph::SetFillStyle(graph::kSolidFill, 1);
  graph::Bar(0, 0, 639, 347);
  SetColorWhite();
  LayeredPanel({168, 112, 472, 255}, 7, 15, 0, 6);
  EXPECT_EQ(graph::GetPixel(166, 110), 0) << "two-pixel margin cleared";
  EXPECT_EQ(graph::GetPixel(165, 110), 1);
  EXPECT_EQ(graph::GetPixel(168, 112), 1) << "outline";
  EXPECT_EQ(graph::GetPixel(300, 200), 0) << "inside cleared";
}

}  // namespace
}  // namespace gfx
