#pragma once
// A machine for unit tests that draw: a backend with no keys, a clock that only moves
// when told, and a display that shows nothing.

#include <memory>
#include <utility>

#include "platform/backend.h"
#include "platform/machine.h"

namespace testing_support {

class QuietBackend : public platform::Backend {
 public:
  std::optional<platform::KeyEvent> PeekKey() override { return std::nullopt; }
  platform::KeyEvent TakeKey() override { return {}; }
  void Present(const platform::VideoFrame&) override { ++presents; }
  void CloseDisplay() override { closed = true; }
  void SleepMs(std::uint32_t ms) override { now_us += ms * 1000ull; }
  std::uint64_t NowUs() override { return now_us; }
  platform::LocalDateTime LocalNow() override { return {}; }
  void ToneOn(std::uint32_t) override {}
  void ToneOff() override {}
  bool QuitRequested() override { return false; }

  int presents = 0;
  bool closed = false;
  std::uint64_t now_us = 0;
};

// Installs a machine with a QuietBackend for the lifetime of the object.
class TestMachine {
 public:
  explicit TestMachine(platform::Adapter adapter = platform::Adapter::Vga)
      : machine_(std::make_unique<QuietBackend>(), MakeConfig(adapter)), scope_(machine_) {}
  platform::Machine& machine() { return machine_; }

 private:
  static platform::Config MakeConfig(platform::Adapter adapter) {
    platform::Config config;
    config.adapter = adapter;
    return config;
  }
  platform::Machine machine_;
  platform::MachineScope scope_;
};

}  // namespace testing_support
