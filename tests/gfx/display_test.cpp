/*
 * Checks the layer that sets up the screen over the graph library: page toggling, the colour rule,
 * the first fill, the viewport and the saving of state. A TestMachine has to exist before
 * InitDisplay, because its adapter decides the mode; results are then read through graph or
 * straight from the video page.
 */
#include "gfx/display.h"

#include <gtest/gtest.h>

#include "gfx/graph/graph.h"
#include "support/test_machine.h"

namespace gfx {
namespace {

TEST(Display, TogglePageAlternatesAndFoldsLargeValues) {
  // 0 turns to 1 and the larger values fold to 0, so 2 gives 0 where flipping the lowest bit would
  // give 3.
  struct Case {
    std::uint16_t in, out;
  } cases[] = {{0, 1}, {1, 0}, {2, 0}, {65535, 0}};
  for (auto c : cases) {
    std::uint16_t page = c.in;
    TogglePage(page);
    EXPECT_EQ(page, c.out) << c.in;
  }
}

TEST(Display, ColourRuleAndFillAfterInit) {
  struct Case {
    platform::Adapter adapter;
    bool mono;
    std::uint8_t in;
    int out;
  } cases[] = {
      {platform::Adapter::Vga, false, 0, 0},
      {platform::Adapter::Vga, false, 14, 14},
      {platform::Adapter::Hercules, true, 0, 0},
      {platform::Adapter::Hercules, true, 14, 15},
  };
  for (const auto& c : cases) {
    testing_support::TestMachine m(c.adapter);
    InitDisplay();
    EXPECT_EQ(MonoDisplay(), c.mono);
    SetDrawColor(c.in);
    EXPECT_EQ(graph::GetColor(), c.out);
  }
}

TEST(Display, InitialFillIsSolidInTheModesHighestColour) {
  testing_support::TestMachine m;
  InitDisplay();
  // Bar paints with the fill style, not the drawing colour, so one pixel reveals the fill.
  graph::Bar(0, 0, 0, 0);
  EXPECT_EQ(graph::GetPixel(0, 0), 15);
  SetBackground(5);
  EXPECT_EQ(graph::GetBkColor(), 5);
}

TEST(Display, HerculesScreenViewportPutsLayoutXZeroAtForty) {
  testing_support::TestMachine m(platform::Adapter::Hercules);
  InitDisplay();
  SetScreenViewPort();
  graph::PutPixel(0, 0, 15);
  // The page is indexed in screen columns, so layout x 0 must show at index 40 and leave 39 dark.
  EXPECT_EQ(m.machine().video().Page(0)[40], 1);
  EXPECT_EQ(m.machine().video().Page(0)[39], 0);
}

// Put back exactly: the raw colour 1 that Hercules starts with (not the 15 the colour
// rule would make of it), and the clipped view 40 pixels in, also when the step in
// between ends with an exception.
TEST(Display, StateSaverPutsColourAndViewportBackAsTheyWere) {
  testing_support::TestMachine m(platform::Adapter::Hercules);
  InitDisplay();
  SetScreenViewPort();
  ASSERT_EQ(graph::GetColor(), 1);
  try {
    // Declared inside the try block, so its destructor has run by the time the catch block is
    // entered.
    StateSaver saved;
    SetColorBlack();
    graph::SetViewPort(100, 50, 200, 60, false);
    throw 0;
  } catch (int) {
  }
  EXPECT_EQ(graph::GetColor(), 1);
  graph::ViewPortType view;
  graph::GetViewSettings(view);
  EXPECT_EQ(view.x1, 40);
  EXPECT_EQ(view.y1, 0);
  EXPECT_EQ(view.x2, 719);
  EXPECT_EQ(view.y2, 347);
  EXPECT_TRUE(view.clip);
  graph::PutPixel(-1, 0, 15);  // clipped away again
  EXPECT_EQ(m.machine().video().Page(0)[39], 0);
}

}  // namespace
}  // namespace gfx
