#pragma once
// A backend with no keys, no screen and no speaker, whose clock moves only by the
// delays asked of it: for drawing off screen (tools, benchmarks, tests).

#include <cstdint>
#include <optional>

#include "platform/backend.h"

namespace platform {

class NullBackend : public Backend {
 public:
  std::optional<KeyEvent> PeekKey() override { return std::nullopt; }
  KeyEvent TakeKey() override { return {}; }
  void Present(const VideoFrame&) override { ++presents; }
  void ShowNow() override { ++shownNow; }
  void CloseDisplay() override { closed = true; }
  void SleepMs(std::uint32_t delay_ms) override { nowUs += delay_ms * 1000ull; }
  std::uint64_t NowUs() override { return nowUs; }
  LocalDateTime LocalNow() override { return {}; }
  void ToneOn(std::uint32_t) override {}
  void ToneOff() override {}
  bool QuitRequested() override { return false; }

  int presents = 0;
  int shownNow = 0;
  bool closed = false;
  std::uint64_t nowUs = 0;
};

}  // namespace platform
