#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "platform/headless/headless_backend.h"
#include "platform/headless/key_script.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace clockdisplay {
namespace {

constexpr int kX = 260, kY = 10, kBackground = 7, kMarker = 5;

// The headless backend with a hook on every reading of the time of day: the test can
// draw between two passes of the clock, or move the time.
class WatchedBackend : public platform::headless::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  platform::LocalDateTime LocalNow() override {
    platform::LocalDateTime now = HeadlessBackend::LocalNow();
    ++readings;
    if (onReading) onReading(readings, now);
    return now;
  }
  int readings = 0;
  std::function<void(int reading, platform::LocalDateTime& now)> onReading;
};

class ClockRun {
 public:
  ClockRun(const std::string& keys, int hour, int minute, int second)
      : backend_(new WatchedBackend(platform::headless::ParseKeyScript(keys, "clock test"),
                                    platform::LocalDateTime{2024, 1, 15, 1, hour, minute, second, 0},
                                    testing_support::ProgramScratch().string())),
        machine_(std::unique_ptr<platform::Backend>(backend_), testing_support::ScriptedMachine::DefaultConfig()),
        scope_(machine_) {
    gfx::InitDisplay();
  }
  WatchedBackend& backend() { return *backend_; }

 private:
  WatchedBackend* backend_;
  platform::Machine machine_;
  platform::MachineScope scope_;
};

void PaintClockArea() {
  graph::SetFillStyle(graph::kSolidFill, kBackground);
  graph::Bar(kX - 4, kY - 4, kX + 127, kY + 20);
}

// The first pixel of a cell that the character drew (colour 0 on the background).
std::array<int, 2> LitPixel(int cell) {
  for (int y = kY; y < kY + kCellHeight; ++y)
    for (int x = kX + kCellPitch * cell; x < kX + kCellPitch * cell + kCellWidth; ++x)
      if (graph::GetPixel(x, y) == 0) return {x, y};
  ADD_FAILURE() << "cell " << cell << " is empty";
  return {0, 0};
}

TEST(RunClock, RedrawsOnlyTheFieldsThatChanged) {
  struct Case {
    const char* name;
    const char* keys;
    int hour, minute, second;
    int minuteStep;  // added to the time read from the third reading on
    const char* shown;
    std::array<bool, 8> redrawn;
  } cases[] = {
      {"midnight", "<wait 1500>k", 23, 59, 59, 0, "00:00:00", {1, 1, 0, 1, 1, 0, 1, 1}},
      {"41 to 42", "<wait 1500>k", 10, 30, 41, 0, "10:30:42", {0, 0, 0, 0, 0, 0, 0, 1}},
      {"49 to 50", "<wait 1500>k", 10, 30, 49, 0, "10:30:50", {0, 0, 0, 0, 0, 0, 1, 1}},
      {"set back a minute", "<wait 500>k", 10, 30, 41, -1, "10:29:41", {0, 0, 0, 1, 1, 0, 0, 0}},
      {"set forward an hour", "<wait 500>k", 9, 5, 3, 60, "10:05:03", {1, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockRun run(c.keys, c.hour, c.minute, c.second);
    PaintClockArea();
    std::array<std::array<int, 2>, 8> markers{};
    run.backend().onReading = [&](int reading, platform::LocalDateTime& now) {
      // Reading 2 is the first pass: the full time is on the screen by then.
      if (reading == 2)
        for (int cell = 0; cell < 8; ++cell) {
          markers[cell] = LitPixel(cell);
          graph::PutPixel(markers[cell][0], markers[cell][1], kMarker);
        }
      if (reading >= 3) {
        now.minute += c.minuteStep % 60;
        now.hour += c.minuteStep / 60;
      }
    };
    gfx::SetDrawColor(kBackground);
    gfx::ByteString<160> timeText;
    RunClock(timeText, kX, kY);

    EXPECT_EQ(std::string(timeText.view().begin(), timeText.view().end()), c.shown);
    EXPECT_EQ(graph::GetColor(), kBackground);
    EXPECT_TRUE(platform::KeyPressed());
    for (int cell = 0; cell < 8; ++cell) {
      const bool kept = graph::GetPixel(markers[cell][0], markers[cell][1]) == kMarker;
      EXPECT_EQ(kept, !c.redrawn[cell]) << "cell " << cell;
      if (kept) graph::PutPixel(markers[cell][0], markers[cell][1], 0);  // it sits on a lit pixel
    }

    // What is left must be the shown time on the background: old digits fully erased.
    graph::SetActivePage(1);
    PaintClockArea();
    gfx::SetColorBlack();
    DrawClockText(kX, kY, timeText.view());
    std::array<std::array<int, 132>, 25> expected{};
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 132; ++x) expected[y][x] = graph::GetPixel(kX - 4 + x, kY - 4 + y);
    graph::SetActivePage(0);
    int wrong = 0;
    for (int y = 0; y < 25; ++y)
      for (int x = 0; x < 132; ++x) wrong += graph::GetPixel(kX - 4 + x, kY - 4 + y) != expected[y][x];
    EXPECT_EQ(wrong, 0);
  }
}

// The pixels of the clock area and its margin, row by row.
std::vector<std::uint8_t> ClockArea() {
  std::vector<std::uint8_t> pixels;
  for (int y = kY - 4; y <= kY + 20; ++y)
    for (int x = kX - 4; x <= kX + 127; ++x) pixels.push_back(static_cast<std::uint8_t>(graph::GetPixel(x, y)));
  return pixels;
}
// The same area as `text` drawn afresh on the background shows it.
std::vector<std::uint8_t> FreshClockArea(std::span<const std::uint8_t> text) {
  graph::SetActivePage(1);
  PaintClockArea();
  gfx::SetColorBlack();
  DrawClockText(kX, kY, text);
  std::vector<std::uint8_t> pixels = ClockArea();
  graph::SetActivePage(0);
  return pixels;
}

TEST(RunClock, TheNextRunShowsOneTimeWhenTheClockMovedInBetween) {
  // The menu reads a key between two runs; the time can move on meanwhile (a burst of
  // keys, a loaded machine). The second run starts on the digits the first left.
  struct Case {
    const char* name;
    int secondsLater;
    const char* shown;
  } cases[] = {
      {"the same second", 0, "12:00:58"}, {"one digit: 8 then 9", 1, "12:00:59"}, {"two fields", 2, "12:01:00"},
      {"several seconds", 7, "12:01:05"}, {"an hour and more", 3725, "13:03:03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClockRun run("kk", 12, 0, 58);
    PaintClockArea();
    int offset = 0;
    run.backend().onReading = [&](int, platform::LocalDateTime& now) {
      int seconds = ((now.hour * 60 + now.minute) * 60 + now.second + offset) % 86400;
      now.hour = seconds / 3600;
      now.minute = seconds / 60 % 60;
      now.second = seconds % 60;
    };
    gfx::SetDrawColor(kBackground);
    gfx::ByteString<160> timeText;
    RunClock(timeText, kX, kY);
    ASSERT_EQ(std::string(timeText.view().begin(), timeText.view().end()), "12:00:58");
    EXPECT_EQ(platform::ReadKey(), 'k');
    const std::vector<std::uint8_t> before = ClockArea();

    offset = c.secondsLater;
    RunClock(timeText, kX, kY);
    EXPECT_EQ(std::string(timeText.view().begin(), timeText.view().end()), c.shown);
    EXPECT_EQ(graph::GetColor(), kBackground);
    EXPECT_EQ(ClockArea(), FreshClockArea(timeText.view()));
    if (c.secondsLater == 0) {
      EXPECT_EQ(ClockArea(), before) << "an unchanged time changes no pixel";
    }
  }
}

TEST(RunClock, AKeyWaitingAtEntryAllowsOnePassAndStaysUnread) {
  ClockRun run("<F1>", 9, 5, 3);
  PaintClockArea();
  gfx::SetDrawColor(kBackground);
  gfx::ByteString<160> timeText;
  RunClock(timeText, kX, kY);
  EXPECT_EQ(std::string(timeText.view().begin(), timeText.view().end()), "09:05:03");
  EXPECT_EQ(run.backend().readings, 2);
  EXPECT_EQ(platform::ReadKey(), 0);
  EXPECT_EQ(platform::ReadKey(), 59);
}

}  // namespace
}  // namespace clockdisplay
