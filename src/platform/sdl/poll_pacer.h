#pragma once
// Keeps a program that polls (the live clock, the closing pause) from spinning a core.
// A DOS program polls as fast as the machine goes; here each empty look at the keyboard
// is priced at 100 µs, paid in naps of about 10 ms, and a loop that reads the time of
// day between looks (the live clock, which shows whole seconds) sleeps until the next
// whole second. The backend's waits end early when an event arrives, so a key is seen
// at once.

#include <cstdint>

namespace platform::sdl {

class PollPacer {
 public:
  static constexpr std::uint64_t kPollCostUs = 100;
  static constexpr std::uint64_t kNapUs = 10'000;
  // Wake this far past a whole second so the time read there shows the new second.
  static constexpr std::uint64_t kSecondMarginUs = 500;

  // A look at the keyboard that found no key: how long to wait before going on.
  std::uint64_t EmptyPoll(std::uint64_t nowUs);
  // A read of the time of day `into_second_us` past its whole second: how long to wait
  // before reading it.
  std::uint64_t TimeRead(std::uint64_t into_second_us);
  // A key was found, or the program slept or waited for a key: no longer polling.
  void Reset();

 private:
  enum class Streak { Off, TimeRead, TimeReadThenPoll };
  std::uint64_t debtUs_ = 0;
  std::uint64_t lastPollUs_ = 0;
  Streak streak_ = Streak::Off;
};

}  // namespace platform::sdl
