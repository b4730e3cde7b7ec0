#pragma once
// A machine for unit tests that draw: a backend with no keys, a clock that only moves
// when told, and a display that shows nothing.

#include <memory>
#include <utility>

#include "platform/backend.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace testing_support {

using QuietBackend = platform::NullBackend;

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
