#pragma once
// A fresh current directory and a fresh machine for each test of the DOS services, and
// a machine that carries injected faults and a free-space setting.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/config.h"
#include "platform/dos_file.h"
#include "platform/machine.h"
#include "support/scratch_dir.h"
#include "support/test_machine.h"

namespace dos_test {

class InTempDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace(testing_support::ScratchDir::kEnter);
    dir_ = scratch_->path();
    machine_.emplace();
  }
  void TearDown() override {
    machine_.reset();
    scratch_.reset();
  }

  static void MakeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Contents(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::optional<testing_support::ScratchDir> scratch_;
  std::filesystem::path dir_;
  // Holds the run-time's state (the pending status, the handlers) for the test.
  std::optional<testing_support::TestMachine> machine_;
};

// Installs a machine whose settings carry `faults` and `diskFreeBytes`.
class MachineWith {
 public:
  explicit MachineWith(std::vector<platform::FaultRule> faults,
                       std::optional<std::int64_t> diskFreeBytes = std::nullopt)
      : machine_(std::make_unique<testing_support::QuietBackend>(), Settings(std::move(faults), diskFreeBytes)),
        scope_(machine_) {}

 private:
  static platform::Config Settings(std::vector<platform::FaultRule> faults, std::optional<std::int64_t> diskFreeBytes) {
    platform::Config config;
    config.faults = std::move(faults);
    config.diskFreeBytes = diskFreeBytes;
    return config;
  }
  platform::Machine machine_;
  platform::MachineScope scope_;
};

}  // namespace dos_test
