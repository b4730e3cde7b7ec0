#include "platform/timing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/null_backend.h"
#include "support/scratch_dir.h"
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
  testing_support::ScratchDir scratch;
  const auto path = scratch / "sound.log";
  auto config = ScriptedMachine::DefaultConfig();
  config.soundLogPath = path.string();
  ScriptedMachine m("", config);
  NoSound();  // the log starts empty, even before a tone
  EXPECT_TRUE(std::filesystem::exists(path));
  Delay(20);
  Sound(440);
  Delay(100);
  Sound(1500);                                // a new tone ends the one before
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

// The speaker's first tone can take the backend a while (it opens a sound device then),
// so a picture drawn before it must already be on view.
TEST(Sound, ShowsTheChangedPictureBeforeTheToneStarts) {
  struct Recorder : NullBackend {
    void Present(const VideoFrame&) override { events += "picture "; }
    void ToneOn(std::uint32_t) override { events += "tone "; }
    std::string events;
  };
  auto backend = std::make_unique<Recorder>();
  Recorder& recorder = *backend;
  Machine machine(std::move(backend), ScriptedMachine::DefaultConfig());
  MachineScope scope(machine);
  machine.video().Page(machine.video().visual_page())[0] = 14;
  machine.video().Touch(machine.video().visual_page());
  Sound(440);
  Sound(880);                                                // nothing new to show
  machine.video().Touch(machine.video().visual_page() + 1);  // the hidden page
  Sound(440);
  EXPECT_EQ(recorder.events, "picture tone tone tone ");
}

}  // namespace
}  // namespace platform
