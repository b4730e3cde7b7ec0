// Data files are looked for in the current directory first, in any letter case, then in
// the one data directory the run was given or else the installed or built one.
#include "platform/data_files.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/dos_file.h"
#include "platform/machine.h"
#include "support/scratch_dir.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

class DataFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "data");
    previous_ = fs::current_path();
    fs::current_path(root_ / "work");
  }
  void TearDown() override { fs::current_path(previous_); }
  static void Touch(const fs::path& path) { std::ofstream(path) << "x"; }

  // A machine whose LOGBOOK_DATA_DIR is `dir`.
  std::unique_ptr<platform::Machine> MachineWithDataDir(const fs::path& dir) {
    platform::Config config;
    config.dataDir = dir.string();
    return std::make_unique<platform::Machine>(std::make_unique<testing_support::QuietBackend>(), config);
  }

  testing_support::ScratchDir scratch_;
  fs::path root_ = scratch_.path();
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

namespace {

TEST_F(DataFilesTest, ADataFileOpensFromTheDataDirectoryUnderItsOwnName) {
  std::ofstream(root_ / "data" / "HELP.VGA") << "page";
  auto machine = MachineWithDataDir(root_ / "data");
  platform::MachineScope scope(*machine);
  platform::DosFile file;
  file.AssignDataFile("help.vga");
  file.Reset(1, platform::FileAccess::ReadOnly);
  std::array<std::uint8_t, 4> bytes{};
  EXPECT_EQ(file.Read(bytes, 4), 4u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "page");
  EXPECT_EQ(file.name(), "help.vga");
  file.Close();

  // A plain file variable still sees the current directory only.
  platform::DosFile plain;
  plain.Assign("help.vga");
  plain.Reset(1, platform::FileAccess::ReadOnly, platform::Io::Unchecked);
  EXPECT_EQ(platform::IoResult(), 2);
}

}  // namespace
