/*
 * Runs the headless backend from key scripts and checks the keys it hands out, its virtual clock
 * and the PNG screenshots it writes. Each test builds a ScriptedMachine, then reads keys straight
 * from the backend or through the keyboard and timing services, which act on that machine. Time is
 * simulated, so exact microsecond counts can be compared. Screenshots go to a scratch directory
 * and are read back through libpng.
 */
#include "platform/headless/headless_backend.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "gfx/graph/graph.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace platform::headless {
namespace {

using testing_support::ScriptedMachine;

// A decoded screenshot, three bytes per pixel, row after row without padding. A failed read leaves
// the size at 0 x 0, and At checks no bounds, so compare the size before asking for pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb At(int x, int y) const {
    // In a picture 640 wide, the pixel (3, 2) starts at byte (2 * 640 + 3) * 3 = 3849.
    std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Picture ReadPng(const std::filesystem::path& path) {
  png_image image;
  // libpng's simplified interface wants the structure zeroed and its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture picture;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
  // The format must be chosen before PNG_IMAGE_SIZE, which works out the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  // The size is filled in only after the pixels have been decoded, so a nonzero size means valid
  // pixels.
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
  }
  return picture;
}

TEST(HeadlessBackend, PollsCostATenthOfAMillisecondAndWaitsHoldKeysBack) {
  ScriptedMachine m("<wait 5>a");
  Backend& b = m.backend();
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(b.PeekKey());
  EXPECT_EQ(b.NowUs(), 1000u);
  // The wait began at the first look, so a blocking read lands exactly 5 ms after it.
  EXPECT_EQ(b.TakeKey(), (KeyEvent{'a', 0x1E}));
  // The ten polls count towards the wait: 4000 us were left of it, so the clock shows 5000 and not
  // 6000.
  EXPECT_EQ(b.NowUs(), 5000u);
}

TEST(HeadlessBackend, APollThatFindsAKeyTakesNoTimeAndLeavesIt) {
  ScriptedMachine m("xy");
  Backend& b = m.backend();
  EXPECT_EQ(b.PeekKey(), (KeyEvent{'x', 0x2D}));
  EXPECT_EQ(b.PeekKey(), (KeyEvent{'x', 0x2D}));
  EXPECT_EQ(b.TakeKey(), (KeyEvent{'x', 0x2D}));
  EXPECT_EQ(b.TakeKey(), (KeyEvent{'y', 0x15}));
  EXPECT_EQ(b.NowUs(), 0u);
}

TEST(HeadlessBackend, DelayCountsTowardsAWait) {
  ScriptedMachine m("<wait 100>q");
  EXPECT_FALSE(KeyPressed());  // starts the wait at 0, costs 0.1 ms
  Delay(50);
  EXPECT_FALSE(KeyPressed());
  Delay(50);
  EXPECT_TRUE(KeyPressed());
  // Two empty polls of 100 us and two delays of 50 ms; the last poll finds the key and adds
  // nothing.
  EXPECT_EQ(m.backend().NowUs(), 100'200u);
}

TEST(HeadlessBackend, VirtualClockStartsAtTheConfiguredMoment) {
  ScriptedMachine m("");
  // 61.5 seconds after 10:00:00 is 10:01:01.50, which touches minute, second and hundredths at
  // once.
  Delay(61'500);
  DosTime t = GetTime();
  DosDate d = GetDate();
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 15);
  EXPECT_EQ(d.weekday, 1);
  EXPECT_EQ(t.hour, 10);
  EXPECT_EQ(t.minute, 1);
  EXPECT_EQ(t.second, 1);
  EXPECT_EQ(t.hundredths, 50);
  // Fourteen hours on from 10:01:01 is past midnight, so day and weekday must both step.
  Delay(14 * 3600 * 1000);
  EXPECT_EQ(GetDate().day, 16);
  EXPECT_EQ(GetDate().weekday, 2);
}

TEST(HeadlessBackend, ReadingPastTheEndEndsTheRunWithCode3AndAFinalShot) {
  testing_support::ScratchDir shots;
  auto config = ScriptedMachine::DefaultConfig();
  config.shotsDir = shots.path().string();
  ScriptedMachine m("k", config);
  EXPECT_EQ(ReadKey(), 'k');
  try {
    ReadKey();
    FAIL() << "the run went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.exit_code(), 3);
    EXPECT_STREQ(e.what(), "key script ended");
  }
  // No graphics mode was set, yet the final picture is still written, 640 pixels wide.
  EXPECT_EQ(ReadPng(std::filesystem::path(config.shotsDir) / "final.png").width, 640);
}

TEST(HeadlessBackend, SixtySecondsOfPollingAfterTheEndEndsTheRun) {
  ScriptedMachine m("");
  std::uint64_t polls = 0;
  try {
    for (;;) {
      KeyPressed();
      ++polls;
    }
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.exit_code(), 3);
  }
  // 60 s at 100 us a poll is 600,000 polls; the last one throws before it is counted.
  EXPECT_EQ(polls, 599'999u);
  EXPECT_EQ(m.backend().NowUs(), 60'000'000u);
}

TEST(HeadlessBackend, ShotIsTheVisiblePageInTheScreenColours) {
  struct Case {
    Adapter adapter;
    int width, height;
    Rgb background, drawn;
  } cases[] = {
      {Adapter::Vga, 640, 350, {0, 0, 170}, {255, 255, 85}},
      {Adapter::Hercules, 720, 348, {0, 0, 0}, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    testing_support::ScratchDir shots;
    auto config = ScriptedMachine::DefaultConfig();
    config.adapter = c.adapter;
    config.shotsDir = shots.path().string();
    ScriptedMachine m("<shot one>z", config);
    graph::InitGraph(c.adapter == Adapter::Hercules ? graph::kHercMono : graph::kVga, 0);
    // Background 1 is blue on the VGA but stays black on the Hercules, where colour 14 comes out
    // white.
    graph::SetBkColor(1);
    graph::PutPixel(3, 2, 14);
    graph::SetActivePage(1);
    graph::PutPixel(5, 5, 14);  // hidden page: not in the shot
    // The read works through the shot item before it returns the key, so the PNG exists from here
    // on.
    EXPECT_EQ(ReadKey(), 'z');
    Picture p = ReadPng(std::filesystem::path(config.shotsDir) / "one.png");
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    EXPECT_EQ(p.At(3, 2), c.drawn);
    EXPECT_EQ(p.At(0, 0), c.background);
    EXPECT_EQ(p.At(5, 5), c.background);
    // The far corner shows that the picture is filled to its last pixel.
    EXPECT_EQ(p.At(c.width - 1, c.height - 1), c.background);
  }
}

TEST(HeadlessBackend, ShotIsTakenByAPollAndTheKeyAfterItIsSeenInTheSameLook) {
  testing_support::ScratchDir shots;
  auto config = ScriptedMachine::DefaultConfig();
  config.shotsDir = shots.path().string();
  ScriptedMachine m("<shot a><shot b>x", config);
  graph::InitGraph(graph::kVga, 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(config.shotsDir) / "a.png"));
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(config.shotsDir) / "b.png"));
  EXPECT_EQ(m.backend().NowUs(), 0u);
}

}  // namespace
}  // namespace platform::headless
