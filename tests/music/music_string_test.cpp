/*
 * Plays note strings and the built-in tune on a headless machine and compares the tones in its
 * sound log with expected pitches, lengths and total time. A Speaker is made before anything
 * plays; the string tests then call FreshState to begin from the reset values, while the tune
 * tests call PlayTune directly. Times are the machine's own, counted from its start. Keys scripted
 * for a Speaker show where playing stops and whether the key is left for the next read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "music/music.h"
#include "platform/keyboard.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace music {
namespace {

using testing_support::ScriptedMachine;

// One entry of the sound log, whose numbers stand in this order.
struct Tone {
  std::uint64_t startMs = 0;
  std::uint32_t hz = 0;
  std::uint32_t durationMs = 0;
};

// A headless machine whose sound log the test reads back.
class Speaker {
 public:
  explicit Speaker(std::string_view keys = "") : path_(scratch_ / "sound.log"), machine_(keys, Config(path_)) {}

  std::vector<Tone> Tones() const {
    std::vector<Tone> tones;
    std::ifstream in(path_);
    Tone t;
    while (in >> t.startMs >> t.hz >> t.durationMs) tones.push_back(t);
    return tones;
  }
  std::uint64_t NowMs() { return machine_.backend().NowUs() / 1000; }

 private:
  static platform::Config Config(const std::filesystem::path& path) {
    platform::Config config = ScriptedMachine::DefaultConfig();
    config.soundLogPath = path.string();
    return config;
  }
  // The order of these members counts: the path is built from the directory, and the machine from
  // the path. On destruction the machine goes first, while the directory of its log still exists.
  testing_support::ScratchDir scratch_;
  std::filesystem::path path_;
  ScriptedMachine machine_;
};

// BuildNoteTable resets octave, length and tempo but leaves durationBase alone, so the base is set
// by hand; 1000 is normal speed.
void FreshState() {
  CurrentMusicState().durationBase = 1000;
  BuildNoteTable();
}

// At the reset tempo of 120 a quarter lasts 500 ms: 438 sounding, 62 silent.
TEST(MusicString, NotesCommandsAndTheirLimits) {
  struct Expect {
    std::uint32_t hz, onMs;
  };
  // Dots multiply: C.. lasts 500 * 1.5 * 1.5 = 1125 ms, of which 7/8 sound, 984. T300 acts as
  // tempo 44, which is 300 - 256: 60000 / 44 gives 1364 ms. S1 takes effect when the next O is
  // read, so S1O3C sounds an octave up and S1C does not. C- and F- sound as plain C and F. A $
  // ends the string, so the D behind it is not played.
  struct Case {
    const char* text;
    std::vector<Expect> tones;
    // Silences count too: T180L8CP8 is a note of 167 ms, rounded up, and a pause of 150, cut down.
    std::uint64_t totalMs;
  } cases[] = {
      {"L8O3B", {{494, 219}}, 250},
      {"l8o3b", {{494, 219}}, 250},
      {"MSC", {{262, 375}}, 500},
      {"msC", {{262, 438}}, 500},
      {"MLC", {{262, 500}}, 500},
      {"C-F-E#B#B-", {{262, 438}, {349, 438}, {349, 438}, {523, 438}, {466, 438}}, 2500},
      {"C#8", {{277, 219}}, 250},
      {"C#", {{277, 438}}, 500},
      {"C8.", {{262, 328}}, 375},
      {"C..", {{262, 984}}, 1125},
      {"S1O3C", {{523, 438}}, 500},
      {"S1C", {{262, 438}}, 500},
      {"T300C", {{262, 1194}}, 1364},
      {"T180L8CP8", {{262, 146}}, 167 + 150},
      {"P8.", {}, 360},
      {"XYZ 12;", {}, 0},
      {"C$D", {{262, 438}}, 500},
      {"L0C", {{262, 438}}, 500},
      {"L99999C", {{262, 438}}, 500},
      {"T0C", {{262, 438}}, 500},
      {"C0", {{262, 438}}, 500},
      {"C#99999", {{277, 438}}, 500},
      {"P0P", {}, 0},
      {"O7GA-", {{6272, 438}, {6645, 438}}, 1000},
      {"O7AO7BO7A#O7B-O7B#O8C", {}, 3000},  // beyond the table: rests of full length
      {"O2", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Speaker speaker;
    FreshState();
    PlayMusicString(c.text);
    std::vector<Tone> tones = speaker.Tones();
    ASSERT_EQ(tones.size(), c.tones.size());
    for (std::size_t i = 0; i < tones.size(); ++i) {
      EXPECT_EQ(tones[i].hz, c.tones[i].hz) << i;
      EXPECT_EQ(tones[i].durationMs, c.tones[i].onMs) << i;
    }
    EXPECT_EQ(speaker.NowMs(), c.totalMs);
  }
}

TEST(MusicString, StateCarriesOverFromStringToString) {
  Speaker speaker;
  FreshState();
  // C takes its octave and length from the string before it. S1 waits for the next O, so O3D
  // sounds in octave 4, at 587 Hz.
  PlayMusicString("O4L8");
  PlayMusicString("C");
  PlayMusicString("S1");
  PlayMusicString("O3D");
  std::vector<Tone> tones = speaker.Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0].hz, 523u);
  EXPECT_EQ(tones[0].durationMs, 219u);
  EXPECT_EQ(tones[1].hz, 587u);
}

TEST(MusicString, TextsPastTheEndMarksRoomStillPlay) {
  Speaker speaker;
  FreshState();
  PlayMusicString(std::string(300, ' ') + "C");
  EXPECT_EQ(speaker.Tones().size(), 1u);
}

TEST(MusicString, AWaitingKeyStopsAfterTheNoteAndStays) {
  Speaker speaker("k");
  FreshState();
  // The key waits from the start, yet C is still played and the stop comes before D.
  PlayMusicString("P4CDE");
  ASSERT_EQ(speaker.Tones().size(), 1u);
  EXPECT_EQ(speaker.Tones()[0].startMs, 480u);  // the pause ran in full, without a key test
  EXPECT_EQ(platform::ReadKey(), 'k');
}

TEST(Tune, FirstNotesAndLengthAtNormalSpeed) {
  Speaker speaker;
  PlayTune(1);
  std::vector<Tone> tones = speaker.Tones();
  ASSERT_EQ(tones.size(), 35u);
  const std::uint32_t first[][2] = {{494, 291}, {659, 291}, {494, 291}, {415, 291}, {330, 146}};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(tones[i].hz, first[i][0]) << i;
    EXPECT_EQ(tones[i].durationMs, first[i][1]) << i;
  }
  // Phrase 1 ends on an eighth and P8: 146 + 21 + 150 ms to the first note of phrase 2,
  // which starts in octave 3 where phrase 1 left it.
  EXPECT_NEAR(tones[10].startMs - tones[9].startMs, 317, 1);  // key polls take 0.1 ms
  EXPECT_EQ(tones[10].hz, 494u);
  EXPECT_GE(speaker.NowMs(), 9935u);
  EXPECT_LT(speaker.NowMs(), 9950u);
}

TEST(Tune, SlownessSevenStretchesNotesAndPauses) {
  // A key far beyond the tune keeps the script from running out during its 70 s.
  Speaker speaker("<wait 200000>k");
  PlayTune(7);
  std::vector<Tone> tones = speaker.Tones();
  ASSERT_EQ(tones.size(), 35u);
  // Seven times the rounded 291 would be 2037; 2041 shows that the stretching comes before the
  // rounding.
  EXPECT_EQ(tones[0].durationMs, 2041u);
  EXPECT_EQ(tones[9].durationMs, 1021u);
  EXPECT_NEAR(tones[10].startMs - tones[9].startMs, 1021 + 146 + 1140, 1);
  EXPECT_EQ(tones[16].durationMs, 4084u);  // the half note of phrase 2
}

TEST(Tune, SlownessBelowOnePlaysAtNormalSpeed) {
  for (std::int16_t n : {0, -5}) {
    Speaker speaker;
    PlayTune(n);
    std::vector<Tone> tones = speaker.Tones();
    ASSERT_EQ(tones.size(), 35u) << n;
    EXPECT_EQ(tones[0].durationMs, 291u) << n;
  }
}

TEST(Tune, KeyRules) {
  struct Case {
    const char* name;
    const char* keys;
    // A key at the start or in phrase 2 stops the tune and is taken from the keyboard; one in
    // phrase 4 stops it but stays for the caller.
    bool keyStays;
  } cases[] = {
      {"waiting at the start", "k", false},
      {"during phrase 2, extended", "<wait 3000><F1>", false},
      {"during phrase 4", "<wait 8000>k", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Speaker speaker(c.keys);
    PlayTune(1);
    std::vector<Tone> tones = speaker.Tones();
    ASSERT_FALSE(tones.empty());
    EXPECT_LT(tones.size(), 35u);
    const std::uint32_t last = tones.back().durationMs;
    // The full sounding times of an eighth, a quarter and a half note: a key ends the tune between
    // notes, not inside one.
    EXPECT_TRUE(last == 146 || last == 291 || last == 584) << "cut short: " << last;
    EXPECT_EQ(platform::KeyPressed(), c.keyStays);
    if (c.keyStays) {
      EXPECT_EQ(platform::ReadKey(), 'k');
    }
  }
  Speaker speaker("k");
  PlayTune(1);
  ASSERT_EQ(speaker.Tones().size(), 1u);
  EXPECT_EQ(speaker.Tones()[0].hz, 494u);
  EXPECT_EQ(speaker.Tones()[0].durationMs, 291u);
}

}  // namespace
}  // namespace music
