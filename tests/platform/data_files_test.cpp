// Data files are looked for in the current directory first, in any letter case, then in
// the one data directory the run was given or else the installed or built one.
#include "platform/data_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/machine.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            (std::string("logbook-data-files-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "data");
    previous_ = fs::current_path();
    fs::current_path(root_ / "work");
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  // A machine whose LOGBOOK_DATA_DIR is `dir`.
  std::unique_ptr<platform::Machine> MachineWithDataDir(const fs::path& dir) {
    platform::Config config;
    config.data_dir = dir.string();
    return std::make_unique<platform::Machine>(std::make_unique<testing_support::QuietBackend>(), config);
  }

  fs::path root_;
  fs::path previous_;
};

TEST_F(DataFilesTest, TheCurrentDirectoryWinsInAnyCase) {
  Touch(root_ / "work" / "title6.fig");
  Touch(root_ / "data" / "TITLE6.FIG");
  auto machine = MachineWithDataDir(root_ / "data");
  platform::MachineScope scope(*machine);
  EXPECT_EQ(platform::FindDataFile("TITLE6.FIG"), "title6.fig");
}

TEST_F(DataFilesTest, TheDataDirectoryIsMatchedInAnyCase) {
  Touch(root_ / "data" / "Help.Vga");
  auto machine = MachineWithDataDir(root_ / "data");
  platform::MachineScope scope(*machine);
  EXPECT_EQ(fs::path(platform::FindDataFile("HELP.VGA")), root_ / "data" / "Help.Vga");
}

TEST_F(DataFilesTest, ADataDirectoryWithoutTheFileLeavesItMissing) {
  // The build's data directory has TITLE6.FIG; a run pointed elsewhere must not see it.
  ASSERT_TRUE(fs::exists(fs::path(LOGBOOK_BUILD_DATA_DIR) / "TITLE6.FIG"));
  auto machine = MachineWithDataDir(root_ / "data");
  platform::MachineScope scope(*machine);
  EXPECT_EQ(platform::FindDataFile("TITLE6.FIG"), "TITLE6.FIG");
}

TEST_F(DataFilesTest, WithoutADataDirectoryTheInstalledOrBuiltCopyIsFound) {
  testing_support::TestMachine machine;
  fs::path installed = fs::path(LOGBOOK_DATA_INSTALL_DIR) / "TITLE6.FIG";
  fs::path expected = fs::exists(installed) ? installed : fs::path(LOGBOOK_BUILD_DATA_DIR) / "TITLE6.FIG";
  EXPECT_EQ(fs::path(platform::FindDataFile("TITLE6.FIG")), expected);
  EXPECT_EQ(platform::FindDataFile("NOSUCH.FIL"), "NOSUCH.FIL");
}

}  // namespace
