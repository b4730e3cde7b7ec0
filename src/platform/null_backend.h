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
  void ShowNow() override { ++shown_now; }
  void CloseDisplay() override { closed = true; }
  void SleepMs(std::uint32_t delay_ms) override { now_us += delay_ms * 1000ull; }
  std::uint64_t NowUs() override { return now_us; }
  LocalDateTime LocalNow() override { return {}; }
  void ToneOn(std::uint32_t) override {}
  void ToneOff() override {}
  bool QuitRequested() override { return false; }

  int presents = 0;
  int shown_now = 0;
  bool closed = false;
  std::uint64_t now_us = 0;
};

}  // namespace platform
