/*
 * Drives the main menu on a scripted headless machine and compares what it leaves on the screen,
 * in the shell's state and in the sound log. MenuRun prepares the state the menu expects and keeps
 * reference pictures of the title panel and the hints. A test then sets a probe on the backend,
 * which runs before a key is handed over or a tone starts, and so sees the screen as it stands at
 * that moment. The later tests call the drawing and date helpers directly, without running the
 * menu. Screen, last item and tune flags are shared state, so they are set up anew for each run.
 */
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "monthlog/month_file.h"
#include "music/music.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/machine.h"
#include "shell/program.h"
#include "shell/shell_state.h"
#include "shell/texts.h"
#include "support/probed_backend.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace shell {
namespace {

using platform::Adapter;

using testing_support::ProbedBackend;

// A pixel block of the active page, (x1, y1)-(x2, y2) inclusive.
using Block = std::vector<int>;
// Pixels come row by row from the page that is active at the call, so two blocks compare equal
// only if they have the same shape and were taken while the intended page was active.
Block Grab(int x1, int y1, int x2, int y2) {
  Block block;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) block.push_back(graph::GetPixel(x, y));
  return block;
}
// On the monochrome page a lit pixel reads as 1.
Block Inverted(Block block) {
  for (int& colour : block) colour = colour ? 0 : 1;
  return block;
}

// Top and bottom rows of the bar that holds the hint of the current item.
constexpr int kHintTop = 315, kHintBottom = 345;

// The menu's surroundings as start-up leaves them, on a scripted machine.
class MenuRun {
 public:
  // The order matters: the machine must exist and be made current before StartUp and the drawing
  // calls, and the last item and the tune flag are set at the end so that they override whatever
  // StartUp left in them.
  MenuRun(Adapter adapter, const std::string& keys, std::uint16_t lastItem, const std::string& soundLog = "") {
    platform::Config config = testing_support::ScriptedMachine::DefaultConfig();
    config.adapter = adapter;
    if (!soundLog.empty()) config.soundLogPath = soundLog;
    // The machine takes ownership two lines below; this plain pointer stays only so that tests can
    // set probes, and is valid as long as machine_ lives.
    backend_ = new ProbedBackend(platform::headless::ParseKeyScript(keys, "menu test"),
                                 platform::LocalDateTime{2024, 1, 15, 1, 10, 0, 0, 0}, config.shotsDir);
    machine_.emplace(std::unique_ptr<platform::Backend>(backend_), config);
    scope_.emplace(*machine_);

    StartUp();
    // A stand-in title panel that shows where it is put back: a frame around a bar.
    gfx::SetDrawColor(14);
    graph::Rectangle(185, 110, 461, 245);
    graph::SetFillStyle(graph::kSolidFill, 3);
    graph::Bar(200, 120, 300, 200);
    // The menu takes the panel from this stored image. The view is cleared afterwards, so a panel
    // found on the screen later must have been put back by the menu.
    graph::GetImage(185, 110, 461, 245, TitlePanelImage());
    titlePanel_ = Grab(185, 110, 461, 245);
    // Each hint is drawn alone on a cleared view, giving Highlights() a reference picture;
    // hints_[0] belongs to item 1.
    for (std::uint16_t item = 1; item <= 4; ++item) {
      gfx::ClearView();
      DrawItemHint(item);
      hints_.push_back(Grab(4, kHintTop, 635, kHintBottom));
    }
    gfx::ClearView();

    LastMenuItem() = lastItem;
    TunePending() = 0;  // the tune has its own test
  }
  ProbedBackend& backend() { return *backend_; }
  const Block& titlePanel() const { return titlePanel_; }

  std::uint8_t Run() {
    // 0xff is no choice the tests expect, so a menu that never sets its result is noticed.
    std::uint8_t choice = 0xff;
    RunMainMenu(choice);
    return choice;
  }

  // The items shown highlighted, as digits, followed by "?" and the item whose hint
  // the bottom bar shows when that is not the one highlighted.
  std::string Highlights() const {
    // Item 2 highlighted with its own hint gives "2"; item 1 highlighted with the hint of item 2
    // gives "1?2"; no highlight with hint 2 gives "?2". A 0 after the question mark means that the
    // bar matches none of the four hints.
    std::string items;
    for (std::uint16_t item = 1; item <= 4; ++item)
      if (IsHighlighted(item)) items += static_cast<char>('0' + item);
    const Block hint = Grab(4, kHintTop, 635, kHintBottom);
    int shown = 0;
    for (int i = 0; i < 4; ++i)
      if (hint == hints_[i]) shown = i + 1;
    if (items.size() != 1 || items[0] - '0' != shown) items += "?" + std::to_string(shown);
    return items;
  }

  static bool IsHighlighted(std::uint16_t item) {
    // Items count from 1, the spans from 0.
    const int left = MenuItemSpans[item - 1].left;
    // Pressed: the light and shade of the bevel swap. Inverted: the blank band between
    // the two outlines of the monochrome button turns white.
    return gfx::MonoDisplay() ? graph::GetPixel(left + 2, 50) != 0 : graph::GetPixel(left + 1, 38) == 8;
  }

 private:
  ProbedBackend* backend_ = nullptr;
  std::optional<platform::Machine> machine_;
  std::optional<platform::MachineScope> scope_;
  Block titlePanel_;
  std::vector<Block> hints_;
};

class MainMenuTest : public ::testing::TestWithParam<Adapter> {};

// The probe records the highlight before each key takes effect, so a script of two keys gives two
// entries: <Left><Enter> from item 1 reads "1 4". Esc returns '4' like Enter on item 4, but the
// remembered item stays where the highlight was.
TEST_P(MainMenuTest, KeysMoveTheHighlightAndChoose) {
  struct Case {
    const char* name;
    const char* keys;
    std::uint16_t lastItem;
    const char* seen;  // the highlight at each key read
    char choice;
    std::uint16_t lastItemAfter;
  } cases[] = {
      {"left on 1 goes to 4", "<Left><Enter>", 1, "1 4", '4', 4},
      {"right on 4 goes to 1", "<Right><Enter>", 4, "4 1", '1', 1},
      {"Esc keeps the item it leaves on", "<Right><Esc>", 2, "2 3", '4', 3},
      {"Enter on 4 is the end like Esc", "<Enter>", 4, "4", '4', 4},
      {"Enter on 3", "<Left><Left><Enter>", 1, "1 4 3", '3', 3},
      {"F1 asks for help", "<Left><F1>", 3, "3 2", ';', 2},
      {"keypad 6 and 4 with Num Lock", "<KP6><KP6><KP4><Enter>", 1, "1 2 3 2", '2', 2},
      {"digits and letters do nothing", "1234a<Up><Enter>", 2, "2 2 2 2 2 2 2", '2', 2},
      // The keys the month browser added are not the menu's.
      {"F2, F3, F4 and Ctrl-F do nothing", "<F2><F3><F4><Ctrl+F><Enter>", 3, "3 3 3 3 3", '3', 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run(GetParam(), c.keys, c.lastItem);
    std::string seen;
    // Set only after MenuRun is built, so nothing from start-up gets into the record.
    run.backend().probe = [&] { seen += (seen.empty() ? "" : " ") + run.Highlights(); };
    EXPECT_EQ(run.Run(), c.choice);
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(LastMenuItem(), c.lastItemAfter);
  }
}

TEST_P(MainMenuTest, ShowsTheFinishedScreenOnTheOtherPage) {
  MenuRun run(GetParam(), "<Esc>", 1);
  // Stays -1 if the menu never asks for a key, which the check for page 0 would then report.
  int pageAtKey = -1;
  run.backend().probe = [&] { pageAtKey = graph::GetActivePage(); };
  run.Run();
  EXPECT_EQ(gfx::CurrentPage(), 0);
  EXPECT_EQ(pageAtKey, 0);
  EXPECT_EQ(graph::GetBkColor(), 1);
  EXPECT_EQ(Grab(185, 110, 461, 245), run.titlePanel());
}

TEST_P(MainMenuTest, F1ErasesItsButtonBeforeHelp) {
  MenuRun run(GetParam(), "<F1>", 1);
  // Counts the pixels that are not 0 in the button's area of 98 x 25.
  auto lit = [] {
    int n = 0;
    for (int colour : Grab(530, 290, 627, 314)) n += colour != 0;
    return n;
  };
  int litAtKey = 0;
  run.backend().probe = [&] { litAtKey = lit(); };
  EXPECT_EQ(run.Run(), ';');
  // Without this check, the zero below would also pass if the button had never been drawn.
  EXPECT_GT(litAtKey, 100);
  EXPECT_EQ(lit(), 0);
}

// Runs each TEST_P above once per adapter, with the adapter's name at the end of the test's name.
INSTANTIATE_TEST_SUITE_P(BothDisplays, MainMenuTest, ::testing::Values(Adapter::Vga, Adapter::Hercules),
                         [](const auto& info) { return info.param == Adapter::Vga ? "Vga" : "Hercules"; });

// Compares whole buttons with their first drawing, so a stray pixel left by a move is caught,
// where Highlights() samples a single pixel per button.
TEST(MainMenuMonochrome, MovesAndBackLeaveEveryButtonAsDrawn) {
  MenuRun run(Adapter::Hercules, "<Right><Right><Right><Left><Left><Left><Esc>", 1);
  // Drawn before the menu runs, to get the buttons without a highlight as the reference.
  DrawMenuScreen();
  const Block drawn = Grab(0, kItemTop, 639, kItemBottom);
  std::vector<Block> buttons;
  for (const ItemSpan& span : MenuItemSpans) buttons.push_back(Grab(span.left, kItemTop, span.right, kItemBottom - 1));

  std::string seen;
  run.backend().probe = [&] {
    // Ends as the number of the one inverted button, 0 if there is none, or two digits such as 13
    // if buttons 1 and 3 are both inverted. A button that is neither plain nor inverted makes it
    // negative, so the string below matches only with exactly one clean highlight at each of the
    // seven keys.
    int highlighted = 0;
    for (int i = 0; i < 4; ++i) {
      const ItemSpan& span = MenuItemSpans[i];
      const Block now = Grab(span.left, kItemTop, span.right, kItemBottom - 1);
      if (now == Inverted(buttons[i]))
        highlighted = highlighted * 10 + i + 1;
      else if (now != buttons[i])
        highlighted = -1;
    }
    seen += std::to_string(highlighted);
  };
  EXPECT_EQ(run.Run(), '4');
  EXPECT_EQ(seen, "1234321");
  // Leaving the menu must take the highlight off again, as the reference has none.
  EXPECT_EQ(Grab(0, kItemTop, 639, kItemBottom), drawn);
}

// The first run plays the tune and clears the pending flag; the second run on the same machine
// must add no tones to the log.
TEST(MainMenuTune, PlaysAtTheFirstDisplayOnlyAtTheTuneSlowness) {
  for (std::int16_t slowness : {1, 3}) {
    SCOPED_TRACE(slowness);
    testing_support::ScratchDir scratch;
    const std::string log = (scratch / "sound.log").string();
    // The wait outlasts the tune, so no key cuts it short.
    MenuRun run(Adapter::Vga, "<wait 40000><Esc><Esc>", 2, log);
    // MenuRun has switched the tune off, so it is asked for again here.
    TunePending() = 1;
    TuneSlowness() = slowness;
    // Filled at the first tone only; later tones find it set and leave it alone.
    std::optional<std::string> atFirstTone;
    run.backend().toneProbe = [&] {
      // The menu is complete on view, but neither highlight nor clock is there yet.
      if (atFirstTone) return;
      int clockPixels = 0;
      for (int colour : Grab(260, 10, 383, 26)) clockPixels += colour == 0;
      atFirstTone = std::to_string(graph::GetActivePage() == gfx::CurrentPage()) + run.Highlights() + "/" +
                    std::to_string(clockPixels);
    };
    // Reopens the log at each call, so the second count includes whatever the second run added.
    auto tones = [&] {
      std::ifstream in(log);
      std::vector<long> durations;
      for (long start = 0, hz = 0, duration = 0; in >> start >> hz >> duration;) durations.push_back(duration);
      return durations;
    };

    EXPECT_EQ(run.Run(), '4');
    EXPECT_EQ(TunePending(), 0);
    const std::vector<long> first = tones();
    // An ASSERT, because first[0] is read next and must exist.
    ASSERT_GT(first.size(), 30u);
    EXPECT_EQ(first[0], static_cast<long>(music::NoteTime(1000 * slowness, 180, 4, 7).onMs));
    // The leading 1 says that the active page is the current one, "?2" that no item is highlighted
    // while the hint of item 2 shows, and "/0" that no pixel of the clock is drawn.
    EXPECT_EQ(atFirstTone, "1?2/0");

    EXPECT_EQ(run.Run(), '4');
    EXPECT_EQ(tones().size(), first.size());
  }
}

// Text is counted as pixels of colour 0. The caption must be there with and without a file name,
// while the columns from 96 to 259 hold text only if a month is open; the clock's area starts at
// 260.
TEST(MainMenuScreen, StatusBarShowsTheOpenMonthAfterItsCaption) {
  for (const char* name : {"", "JAN2024.DTA"}) {
    SCOPED_TRACE(name);
    MenuRun run(Adapter::Vga, "", 1);
    MonthFileName().Assign(gfx::AsciiBytes(name));
    DrawMenuScreen();
    auto textPixels = [](int x1, int x2) {
      int n = 0;
      for (int colour : Grab(x1, 8, x2, 30)) n += colour == 0;
      return n;
    };
    EXPECT_GT(textPixels(15, 95), 50);
    // From the name's place to where the clock will run.
    EXPECT_EQ(textPixels(96, 259) > 0, *name != '\0');
  }
}

// The Buddhist year is the given year plus 543: 1995 becomes 2538.
TEST(FormatDate, DayMonthNameAndBuddhistYearWithoutLeadingZeros) {
  struct Case {
    std::uint16_t year, month, day, weekday;
    const char* dayDigits;
    const char* yearDigits;
  } cases[] = {
      {1995, 3, 5, 0, "5", "2538"},
      {2024, 1, 15, 1, "15", "2567"},
      {1980, 12, 31, 6, "31", "2523"},
  };
  // In the order of the rows above, not indexed by weekday: the rows use 0 for Sunday, 1 for
  // Monday and 6 for Saturday.
  const std::span<const std::uint8_t> weekdays[] = {texts::kSunday.view(), texts::kMonday.view(),
                                                    texts::kSaturday.view()};
  int row = 0;
  for (const Case& c : cases) {
    gfx::ByteString<160> dateText, dayText;
    FormatDate(c.year, c.month, c.day, c.weekday, dateText, dayText);
    gfx::ByteString<160> expected(gfx::AsciiBytes(std::string(c.dayDigits) + " "));
    expected.Append(monthlog::MonthCodes[c.month - 1].name);
    expected.Append(gfx::AsciiBytes(std::string(" ") + c.yearDigits));
    EXPECT_EQ(dateText, expected) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_EQ(dayText, gfx::ByteString<160>(weekdays[row++]));
  }

  // A weekday past 6 has no name, and the day text must then keep what it held.
  gfx::ByteString<160> dateText, dayText(gfx::AsciiBytes("kept"));
  FormatDate(1995, 3, 5, 7, dateText, dayText);
  EXPECT_EQ(dayText, gfx::ByteString<160>(gfx::AsciiBytes("kept")));
}

// Both corners belong to the box: (30, 40) is erased, while (31, 40) and (10, 41), one step
// outside, keep the bar's colour 4.
TEST(EraseBox, FillsWithColourZeroAndKeepsTheColour) {
  MenuRun run(Adapter::Vga, "", 1);
  graph::SetFillStyle(graph::kSolidFill, 4);
  graph::Bar(0, 0, 100, 100);
  // Differs from the fill colour and from 0, so a colour that EraseBox changed and did not restore
  // would show.
  gfx::SetDrawColor(12);
  EraseBox({10, 20, 30, 40});
  EXPECT_EQ(graph::GetColor(), 12);
  for (int colour : Grab(10, 20, 30, 40)) ASSERT_EQ(colour, 0);
  EXPECT_EQ(graph::GetPixel(9, 20), 4);
  EXPECT_EQ(graph::GetPixel(31, 40), 4);
  EXPECT_EQ(graph::GetPixel(10, 41), 4);
}

}  // namespace
}  // namespace shell
