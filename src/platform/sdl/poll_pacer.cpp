#include "platform/sdl/poll_pacer.h"

#include <algorithm>

namespace platform::sdl {

std::uint64_t PollPacer::EmptyPoll(std::uint64_t nowUs) {
  // A leaky bucket: time that passed between looks pays for them, so an occasional
  // look (one after each note of the tune) never waits.
  const std::uint64_t passed = nowUs - lastPollUs_;
  debtUs_ = (debtUs_ > passed ? debtUs_ - passed : 0) + kPollCostUs;
  lastPollUs_ = nowUs;
  if (streak_ == Streak::TimeRead) streak_ = Streak::TimeReadThenPoll;
  return debtUs_ >= kNapUs ? debtUs_ : 0;
}

std::uint64_t PollPacer::TimeRead(std::uint64_t into_second_us) {
  const bool looping = streak_ == Streak::TimeReadThenPoll;
  streak_ = Streak::TimeRead;
  if (!looping) return 0;
  const std::uint64_t toNextSecond = 1'000'000 - std::min<std::uint64_t>(into_second_us, 999'999);
  return toNextSecond + kSecondMarginUs;
}

void PollPacer::Reset() {
  debtUs_ = 0;
  streak_ = Streak::Off;
}

}  // namespace platform::sdl
