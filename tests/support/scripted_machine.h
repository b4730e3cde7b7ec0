#pragma once
// A headless machine driven by a key script, for tests that run screens the way a
// scripted run does:
//
//   testing_support::ScriptedMachine m("12<Enter><wait 500><shot menu><Esc>");
//   ... call the screen ...; m.backend().NowUs(), m.machine().video() ...
//
// The clock starts at 2024-01-15 10:00:00 unless the config says otherwise; shots go
// to the test program's scratch folder. When the script runs out the program ends as
// in a real run: platform::ProgramExit with code 3 (and final.png is written).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/config.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "support/scratch_dir.h"

namespace testing_support {

class ScriptedMachine {
 public:
  explicit ScriptedMachine(std::string_view keys, platform::Config config = DefaultConfig())
      : ScriptedMachine(platform::headless::MakeHeadlessBackend(keys, "test script", config), config) {}

  static platform::Config DefaultConfig() {
    platform::Config config;
    config.video = platform::VideoKind::Headless;
    config.clockStart = "2024-01-15 10:00:00";
    config.shotsDir = ProgramScratch().string();
    return config;
  }

  platform::Machine& machine() { return machine_; }
  platform::headless::HeadlessBackend& backend() { return *backend_; }

 private:
  ScriptedMachine(std::unique_ptr<platform::headless::HeadlessBackend> backend, platform::Config config)
      : backend_(backend.get()), machine_(std::move(backend), std::move(config)), scope_(machine_) {}

  platform::headless::HeadlessBackend* backend_;
  platform::Machine machine_;
  platform::MachineScope scope_;
};

}  // namespace testing_support
