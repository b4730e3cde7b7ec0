#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/scratch_dir.h"

namespace platform::dos_names {
namespace {

namespace fs = std::filesystem;

// One lookup serves the DOS file services (any entry of the current directory), the
// data files and the tool's import (regular files of a given folder).
TEST(DosNames, AFolderEntryIsFoundExactlyFirstThenInAnyCase) {
  testing_support::ScratchDir scratch;
  const std::string dir = scratch.path().string();
  std::ofstream(scratch / "jan2026.dta") << "x";
  std::ofstream(scratch / "Help.Vga") << "x";
  std::ofstream(scratch / "HELP.VGA") << "x";
  fs::create_directory(scratch / "title6.fig");
  std::ofstream(scratch / "TITLE6.fig") << "x";
  fs::create_directory(scratch / "Sub");
  fs::create_symlink("jan2026.dta", scratch / "Link.Dta");
  fs::create_symlink("nowhere", scratch / "Gone.Dta");

  struct Case {
    const char* name;
    EntryKind kind;
    std::optional<std::string> found;
  } cases[] = {
      {"JAN2026.DTA", EntryKind::Any, "jan2026.dta"},
      {"jan2026.dta", EntryKind::RegularFile, "jan2026.dta"},
      {"HELP.VGA", EntryKind::RegularFile, "HELP.VGA"},      // the exact name wins over the other spelling
      {"TITLE6.FIG", EntryKind::RegularFile, "TITLE6.fig"},  // a folder of that name is passed over
      {"SUB", EntryKind::Any, "Sub"},
      {"SUB", EntryKind::RegularFile, std::nullopt},
      {"LINK.DTA", EntryKind::RegularFile, "Link.Dta"},
      {"GONE.DTA", EntryKind::Any, "Gone.Dta"},
      {"GONE.DTA", EntryKind::RegularFile, std::nullopt},
      {"FEB2026.DTA", EntryKind::Any, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FindEntryIn(dir, c.name, c.kind), c.found);
  }
  EXPECT_EQ(FindEntryIn((scratch / "none").string(), "JAN2026.DTA"), std::nullopt);
}

TEST(DosNames, TheCurrentDirectoryIsTheFolderOfFindEntry) {
  testing_support::ScratchDir here(testing_support::ScratchDir::kEnter);
  std::ofstream("Feb2026.Dta") << "x";
  EXPECT_EQ(FindEntry("FEB2026.DTA"), "Feb2026.Dta");
  EXPECT_EQ(FindEntryIn("", "feb2026.dta"), "Feb2026.Dta");
  EXPECT_EQ(FindEntry("MAR2026.DTA"), std::nullopt);
}

}  // namespace
}  // namespace platform::dos_names
