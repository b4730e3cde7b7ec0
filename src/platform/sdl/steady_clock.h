#pragma once
// The clocks the window's parts keep time by.

#include <time.h>

#include <cstdint>

namespace platform::sdl {

inline std::uint64_t ClockUs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// Monotonic time since the backend started: the one time line of the screen's pacing,
// the input's waits and the speaker's idle time.
class SteadyClock {
 public:
  SteadyClock() : startUs_(ClockUs(CLOCK_MONOTONIC)) {}
  std::uint64_t NowUs() const { return ClockUs(CLOCK_MONOTONIC) - startUs_; }

 private:
  std::uint64_t startUs_;
};

}  // namespace platform::sdl
