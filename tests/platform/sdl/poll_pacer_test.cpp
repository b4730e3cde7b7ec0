#include "platform/sdl/poll_pacer.h"

#include <gtest/gtest.h>

namespace {

using platform::sdl::PollPacer;

// Runs `polls` empty looks, each taking `cost_us` of work, and sleeping as told.
std::uint64_t PollLoop(PollPacer& pacer, int polls, std::uint64_t cost_us, std::uint64_t& now) {
  const std::uint64_t start = now;
  for (int i = 0; i < polls; ++i) {
    now += cost_us;
    now += pacer.EmptyPoll(now);
  }
  return now - start;
}

TEST(SdlPollPacer, TheClosingPauseLastsAboutTwoSecondsWhateverThePollCosts) {
  for (std::uint64_t cost : {0, 1, 20, 90}) {
    SCOPED_TRACE(cost);
    PollPacer pacer;
    std::uint64_t now = 5'000'000;
    const std::uint64_t took = PollLoop(pacer, 19999, cost, now);
    EXPECT_GE(took, 1'900'000u);
    EXPECT_LE(took, 2'100'000u);
  }
}

TEST(SdlPollPacer, NapsAreFewAndAnOccasionalLookNeverWaits) {
  PollPacer pacer;
  std::uint64_t now = 1'000'000;
  int naps = 0;
  for (int i = 0; i < 1000; ++i) {
    now += 2;
    if (std::uint64_t wait = pacer.EmptyPoll(now)) {
      EXPECT_GE(wait, PollPacer::kNapUs);
      ++naps;
      now += wait;
    }
  }
  EXPECT_LE(naps, 10);
  // One look after each note of a tune: the notes pay for the looks.
  for (int note = 0; note < 200; ++note) {
    now += 30'000;
    EXPECT_EQ(pacer.EmptyPoll(now), 0u);
  }
}

TEST(SdlPollPacer, ALoopReadingTheTimeSleepsToTheNextSecond) {
  PollPacer pacer;
  EXPECT_EQ(pacer.TimeRead(100'000), 0u) << "a single read of the time never waits";
  EXPECT_EQ(pacer.TimeRead(200'000), 0u) << "nor do reads without looks at the keyboard";
  pacer.EmptyPoll(1'000);
  // 300 ms into the second: one sleep to just past the next, not twenty short ones.
  EXPECT_EQ(pacer.TimeRead(300'000), 700'000u + PollPacer::kSecondMarginUs);
  pacer.EmptyPoll(60'000);
  // 10 ms before the second: wake just after it, so the clock turns on time.
  const std::uint64_t wait = pacer.TimeRead(990'000);
  EXPECT_GT(wait, 10'000u);
  EXPECT_LT(wait, 11'000u);
  pacer.EmptyPoll(80'000);
  pacer.Reset();
  EXPECT_EQ(pacer.TimeRead(500'000), 0u) << "a key or a sleep ends the loop";
}

}  // namespace
