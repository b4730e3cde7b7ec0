#include "platform/timing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/keyboard.h"
#include "support/scripted_machine.h"

namespace platform {
namespace {

using testing_support::ScriptedMachine;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SoundLog, OneLinePerToneInVirtualMilliseconds) {
  auto path = std::filesystem::path(::testing::TempDir()) / "sound.log";
  std::filesystem::remove(path);
  auto config = ScriptedMachine::DefaultConfig();
  config.sound_log_path = path.string();
  ScriptedMachine m("", config);
  NoSound();  // the log starts empty, even before a tone
  EXPECT_TRUE(std::filesystem::exists(path));
  Delay(20);
  Sound(440);
  Delay(100);
  Sound(1500);  // a new tone ends the one before
  for (int i = 0; i < 25; ++i) KeyPressed();  // 2.5 ms of polling
  Delay(50);
  NoSound();
  NoSound();  // nothing sounding: no line
  Delay(7);
  Sound(262);
  Delay(1);
  NoSound();
  EXPECT_EQ(ReadAll(path), "20 440 100\n120 1500 52\n179 262 1\n");
}

}  // namespace
}  // namespace platform
