/*
 * Exercises the retry/abort prompt on a headless machine with scripted keys. A test raises an
 * error, either by a fault rule that makes a file creation fail or by calling CriticalErrorHandler
 * directly, and then calls Prompt. The answer, the number of keys read, the logged tones and the
 * pixels on page 0 are compared with what is expected. StartMachine must come first in a test,
 * since it builds the machine, opens the display and installs the handler.
 */
#include "critical/critical_error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "critical/texts.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "platform/dos_file.h"
#include "platform/dos_test_support.h"
#include "support/scripted_machine.h"

namespace critical {
namespace {

class RetryAbortTest : public dos_test::InTempDirectory {
 protected:
  // A headless machine whose key script is `keys`.
  void StartMachine(std::string_view keys, std::vector<platform::FaultRule> faults = {}) {
    // A test may start several machines in turn; the old one is gone before the next is set up on
    // the same sound log path.
    scripted_.reset();
    platform::Config config = testing_support::ScriptedMachine::DefaultConfig();
    config.faults = std::move(faults);
    config.soundLogPath = (dir_ / "sound.log").string();
    scripted_.emplace(keys, config);
    gfx::InitDisplay();
    InstallCriticalErrorHandler();
  }
  void TearDown() override {
    // The machine goes first, while the directory holding its sound log is still set up.
    scripted_.reset();
    dos_test::InTempDirectory::TearDown();
  }

  // The write test of the month screens.
  bool WriteTestFails() {
    platform::DosFile dummy;
    dummy.Assign("DUMMY.FIL");
    dummy.Rewrite(1, platform::Io::Unchecked);
    // The unchecked Rewrite leaves its error to be fetched here, and the file is closed only if it
    // was really opened.
    bool failed = platform::IoResult() != 0;
    if (!failed) dummy.Close();
    return failed;
  }

  char Prompt() {
    // The drop in unread script items tells how many keys the prompt took; zero means it returned
    // without waiting for an answer.
    std::size_t before = scripted_->backend().items_left();
    char answer = RetryAbortPrompt();
    lastKeysTaken_ = before - scripted_->backend().items_left();
    return answer;
  }
  // Frequencies of the tones sounded so far.
  std::vector<int> Tones() const {
    std::ifstream log(dir_ / "sound.log");
    std::vector<int> tones;
    // Each log entry is three numbers: start, frequency and duration. Reading stops at the first
    // incomplete entry, and a log that cannot be opened gives an empty list.
    for (long start = 0, hz = 0, duration = 0; log >> start >> hz >> duration;) tones.push_back(static_cast<int>(hz));
    return tones;
  }

  // True when every pixel the text draws at (x, y) in `colour` shows that colour.
  template <typename Text>
  static bool Shows(std::int16_t x, std::int16_t y, const Text& text, int colour) {
    // The text is drawn on page 1 as a pattern, and its pixels are then looked up on page 0, which
    // is left active. Extra pixels of the colour on page 0 are not noticed, so a test that must
    // rule out other text needs its own check.
    graph::SetActivePage(1);
    graph::ClearViewPort();
    gfx::SetDrawColor(static_cast<std::uint8_t>(colour));
    gfx::DrawText(x, y, std::span<const std::uint8_t>(text));
    std::vector<std::pair<int, int>> pixels;
    for (int py = y - 9; py <= y + 17; ++py)
      for (int px = 0; px < 640; ++px)
        if (graph::GetPixel(px, py) == colour) pixels.emplace_back(px, py);
    graph::SetActivePage(0);
    for (auto [px, py] : pixels)
      if (graph::GetPixel(px, py) != colour) return false;
    // A text that draws nothing must not count as shown.
    return !pixels.empty();
  }
  static int CountColour(int y1, int y2, int colour) {
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = 0; x < 640; ++x) n += graph::GetPixel(x, y) == colour;
    return n;
  }
  static std::vector<std::uint8_t> DriveLine(char letter) {
    std::vector<std::uint8_t> line(texts::kDriveLine.view().begin(), texts::kDriveLine.view().end());
    line.push_back(static_cast<std::uint8_t>(letter));
    return line;
  }

  std::optional<testing_support::ScriptedMachine> scripted_;
  std::size_t lastKeysTaken_ = 0;
};

TEST_F(RetryAbortTest, PlainRefusalGivesBlankAndDrawsNothing) {
  // The rule spells the file name in lower case and must still match DUMMY.FIL. EACCES makes the
  // write test fail without recording a critical error, so the prompt has nothing to ask and the
  // scripted key stays unread.
  StartMachine("r", {{platform::FileOp::Create, "dummy.fil", EACCES, 1}});
  ASSERT_TRUE(WriteTestFails());
  EXPECT_EQ(Prompt(), ' ');
  EXPECT_EQ(lastKeysTaken_, 0u);
  EXPECT_EQ(CountColour(0, 349, 0), 640 * 350);
  EXPECT_TRUE(Tones().empty());
}

TEST_F(RetryAbortTest, WriteProtectedDiskShowsDriveAndMessage) {
  // The rule applies to one creation, which is why the write test at the end succeeds.
  StartMachine("r", {{platform::FileOp::Create, "DUMMY.FIL", EROFS, 1}});
  ASSERT_TRUE(WriteTestFails());
  EXPECT_EQ(Prompt(), 'R');
  EXPECT_EQ(Tones(), std::vector<int>{440});
  EXPECT_TRUE(Shows(240, 100, DriveLine('C'), 15));
  EXPECT_FALSE(Shows(240, 100, DriveLine('A'), 15));
  EXPECT_EQ(MessageForCode(0).cells, 21);
  // 21 cells of 8 pixels are 168 wide, so centred on 640 they start at 320 - 84 = 236.
  EXPECT_TRUE(Shows(236, 125, MessageForCode(0).text, 11));
  EXPECT_TRUE(Shows(204, 150, texts::kQuestion.view(), 14));
  EXPECT_FALSE(WriteTestFails());  // the retry
}

TEST_F(RetryAbortTest, AnswersInEitherCaseAndOtherKeysDoNothing) {
  struct Case {
    std::string_view keys;
    char answer;
    std::size_t taken;
  } cases[] = {
      {"r", 'R', 1},
      {"R", 'R', 1},
      {"a", 'A', 1},
      {"A", 'A', 1},
      // Ins has the scan code of 'R' and F7 that of 'A'.
      {"<Enter><Esc>x<Ins><F7>ar", 'A', 6},
  };
  for (const Case& c : cases) {
    // The added Enter should remain unread; a prompt that read past its answer would show up in
    // the count of keys taken.
    StartMachine(std::string(c.keys) + "<Enter>");
    CriticalErrorHandler(0x01, 0, 0);
    EXPECT_EQ(Prompt(), c.answer) << c.keys;
    EXPECT_EQ(lastKeysTaken_, c.taken) << c.keys;
    EXPECT_EQ(Tones(), std::vector<int>{440}) << "ignored keys are silent";
  }
}

TEST_F(RetryAbortTest, DeviceErrorShowsTheDeviceLineOnly) {
  StartMachine("a");
  CriticalErrorHandler(0x80, 0, 2);
  EXPECT_EQ(Prompt(), 'A');
  EXPECT_TRUE(Shows(212, 120, texts::kDeviceLine.view(), 15));
  // Rows 116 to 142 are the band of a message drawn at y = 125, and colour 11 is the message
  // colour.
  EXPECT_EQ(CountColour(116, 142, 11), 0);
}

TEST_F(RetryAbortTest, MessagesByCode) {
  struct Case {
    std::uint8_t drive, code;
    char letter;
    std::int16_t x;
  } cases[] = {{1, 2, 'B', 248}, {0, 9, 'A', 196}, {0, 14, 'A', 196}, {0, 255, 'A', 196}, {2, 13, 'C', 220}};
  // One answer for each of the five prompts.
  StartMachine("aaaaa");
  for (const Case& c : cases) {
    // Otherwise text left by the case before could satisfy Shows.
    graph::ClearViewPort();
    CriticalErrorHandler(0, c.drive, c.code);
    Prompt();
    EXPECT_TRUE(Shows(240, 100, DriveLine(c.letter), 15)) << int(c.code);
    EXPECT_EQ(gfx::CentreXForCount(MessageForCode(c.code).cells), c.x) << int(c.code);
    EXPECT_TRUE(Shows(c.x, 125, MessageForCode(c.code).text, 11)) << int(c.code);
  }
}

TEST_F(RetryAbortTest, LaterFailureWithoutCriticalErrorShowsTheOldBox) {
  // The first failure records a critical error and the second does not. The prompt still appears
  // the second time, with the message of the first, because the recorded error is kept after an
  // answer.
  StartMachine("Ra",
               {{platform::FileOp::Create, "DUMMY.FIL", EROFS, 1}, {platform::FileOp::Create, "DUMMY.FIL", EACCES, 1}});
  ASSERT_TRUE(WriteTestFails());
  EXPECT_EQ(Prompt(), 'R');
  graph::ClearViewPort();
  ASSERT_TRUE(WriteTestFails());
  EXPECT_EQ(Prompt(), 'A');
  EXPECT_TRUE(Shows(236, 125, MessageForCode(0).text, 11));
}

TEST_F(RetryAbortTest, InstallationForgetsAnEarlierError) {
  StartMachine("a");
  // Records an error that would make the prompt wait for the 'a'; after the new installation it
  // returns a blank instead.
  CriticalErrorHandler(0, 0, 0);
  InstallCriticalErrorHandler();
  EXPECT_FALSE(LastCriticalError().ErrorSeen);
  EXPECT_EQ(LastCriticalError().ErrorKind, CriticalErrorKind::None);
  EXPECT_EQ(Prompt(), ' ');
}

}  // namespace
}  // namespace critical
