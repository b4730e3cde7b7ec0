/*
 * Checks that program state belongs to the installed machine and not to the process. Two machines
 * live side by side while MachineScope installs them in turn: state is set on the first, the
 * second is checked for start values and given its own, then both are revisited. A last test uses
 * a service with no machine installed.
 */
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "critical/critical_error.h"
#include "gfx/byte_string.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "monthlog/day_page.h"
#include "music/music.h"
#include "platform/command_line.h"
#include "platform/dos_file.h"
#include "platform/null_backend.h"
#include "shell/shell_state.h"

namespace {

platform::Config ConfigFor(platform::Adapter adapter) {
  platform::Config config;
  config.adapter = adapter;
  return config;
}

// Any name that is not empty will do, since a fresh machine starts with empty ones.
const gfx::ByteString<130> kMonth(gfx::AsciiBytes("JAN2024.DTA"));

// Two machines in one process, each installed in turn: each is a whole program of its
// own, from the graphics state up to the shell's, and nothing of one shows in the other.
TEST(Machine, TwoMachinesKeepTheirOwnProgramState) {
  // Both machines outlive all the scopes below, so their state can be looked at again after
  // another was installed.
  platform::Machine vga(std::make_unique<platform::NullBackend>(), ConfigFor(platform::Adapter::Vga));
  platform::Machine herc(std::make_unique<platform::NullBackend>(), ConfigFor(platform::Adapter::Hercules));
  {
    platform::MachineScope scope(vga);
    gfx::InitDisplay();
    graph::SetColor(3);
    graph::SetActivePage(1);
    gfx::CurrentPage() = 1;
    platform::SetPendingIoStatus(30);
    critical::InstallCriticalErrorHandler();
    critical::LastCriticalError().ErrorSeen = true;
    const char* argv[] = {"logbook", "4"};
    platform::SetCommandLine(2, argv);
    shell::MonthFileName() = kMonth;
    // The values set in this block differ from the start values, here 3 against 1 and below octave
    // 5 against 3; otherwise a leak into the other machine would go unnoticed.
    shell::LastMenuItem() = 3;
    music::CurrentMusicState().octave = 5;
    monthlog::LastHeaderLine() = kMonth;
  }
  {
    platform::MachineScope scope(herc);
    // A fresh machine starts as a program starts.
    EXPECT_FALSE(graph::GraphicsOn());
    EXPECT_EQ(gfx::CurrentPage(), 0);
    EXPECT_EQ(platform::IoResult(), 0);
    EXPECT_FALSE(critical::LastCriticalError().ErrorSeen);
    EXPECT_EQ(platform::ParamCount(), 0);
    EXPECT_TRUE(shell::MonthFileName().empty());
    EXPECT_EQ(shell::LastMenuItem(), 1);
    EXPECT_EQ(music::CurrentMusicState().octave, 3);
    EXPECT_TRUE(monthlog::LastHeaderLine().empty());
    // The call returns whether a handler was there before, so it serves as a query; it also leaves
    // none installed.
    EXPECT_FALSE(platform::SetCriticalErrorHandler(nullptr));  // none installed here
    gfx::InitDisplay();
    // The second machine gets values of its own, so the next block also shows that they do not
    // overwrite the first one's.
    platform::SetPendingIoStatus(5);
    shell::LastMenuItem() = 2;
  }
  {
    platform::MachineScope scope(vga);
    EXPECT_TRUE(graph::GraphicsOn());
    EXPECT_FALSE(gfx::MonoDisplay());
    EXPECT_EQ(graph::GetColor(), 3);
    EXPECT_EQ(graph::GetActivePage(), 1);
    EXPECT_EQ(gfx::CurrentPage(), 1);
    EXPECT_EQ(platform::IoResult(), 30);
    EXPECT_TRUE(critical::LastCriticalError().ErrorSeen);
    EXPECT_EQ(platform::ParamStr(1), "4");
    EXPECT_EQ(shell::MonthFileName(), kMonth);
    EXPECT_EQ(shell::LastMenuItem(), 3);
    EXPECT_EQ(music::CurrentMusicState().octave, 5);
    EXPECT_EQ(monthlog::LastHeaderLine(), kMonth);
    EXPECT_TRUE(platform::SetCriticalErrorHandler(nullptr));  // the program's own
  }
  {
    platform::MachineScope scope(herc);
    EXPECT_TRUE(gfx::MonoDisplay());
    EXPECT_EQ(graph::GetActivePage(), 0);
    EXPECT_EQ(platform::IoResult(), 5);
    EXPECT_EQ(shell::LastMenuItem(), 2);
  }
}

TEST(Machine, UsingAServiceWithNoMachineInstalledSaysSoInEveryBuild) {
  // With a machine still installed the call below would succeed and prove nothing, so the test
  // stops here in that case.
  ASSERT_FALSE(platform::HasMachine());
  try {
    platform::IoResult();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& error) {
    // Only the key phrase is compared, which leaves the rest of the message free to change.
    EXPECT_NE(std::string(error.what()).find("no machine is installed"), std::string::npos) << error.what();
  }
}

}  // namespace
