#pragma once
// The headless backend of scripted runs with hooks on every key taken and every tone
// started, so that a test can look at the screen the user sees at those moments.

#include <cstdint>
#include <functional>

#include "platform/headless/headless_backend.h"

namespace testing_support {

class ProbedBackend : public platform::headless::HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  platform::KeyEvent TakeKey() override {
    if (probe) probe();
    return HeadlessBackend::TakeKey();
  }
  void ToneOn(std::uint32_t hz) override {
    if (toneProbe) toneProbe();
    HeadlessBackend::ToneOn(hz);
  }
  std::function<void()> probe;
  std::function<void()> toneProbe;
};

}  // namespace testing_support
