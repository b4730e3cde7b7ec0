/*
 * Checks the table of note frequencies, the state reset that comes with building it, and the
 * arithmetic that turns notes and pauses into milliseconds. The table tests start a test machine
 * and call BuildNoteTable before they read; the time tests pass their numbers in and need neither.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "music/music.h"
#include "support/test_machine.h"

namespace music {
namespace {

TEST(NoteTable, EveryEntryIsTheRoundedEqualTemperedPitch) {
  testing_support::TestMachine machine;
  BuildNoteTable();
  const int semitones[7] = {0, 2, 3, 5, 7, 8, 10};  // A B C D E F G above the octave's A
  for (int i = 0; i < 8; ++i) {
    for (int j = 1; j <= 7; ++j) {
      const int s = 12 * i + semitones[j - 1];
      for (int sharp : {0, 1}) {
        // 27.5 Hz is the A of row 0 and twelve semitones double it, so row 3 starts at 220.
        // Naturals fill indexes 1 to 56 and sharps 61 to 117, which leaves 0 and 57 to 60 unused.
        const double hz = 27.5 * std::pow(2.0, (s + sharp) / 12.0);
        const auto expected = static_cast<std::uint16_t>(std::floor(hz + 0.5));
        EXPECT_EQ(NoteTable()[60 * sharp + 7 * i + j], expected) << "i=" << i << " j=" << j << " sharp=" << sharp;
      }
    }
  }
  for (std::size_t unused : {0, 57, 58, 59, 60}) EXPECT_EQ(NoteTable()[unused], 0) << unused;
  EXPECT_EQ(NoteTable()[1], 28);
}

TEST(NoteTable, RowsThreeAndFour) {
  testing_support::TestMachine machine;
  BuildNoteTable();
  // Seven naturals from A to G, then their sharps, written out so that they do not depend on the
  // formula above.
  const std::uint16_t rows[2][14] = {
      {220, 247, 262, 294, 330, 349, 392, 233, 262, 277, 311, 349, 370, 415},
      {440, 494, 523, 587, 659, 698, 784, 466, 523, 554, 622, 698, 740, 831},
  };
  for (int r = 0; r < 2; ++r) {
    const int i = 3 + r;
    for (int j = 1; j <= 7; ++j) {
      EXPECT_EQ(NoteTable()[7 * i + j], rows[r][j - 1]) << "i=" << i << " j=" << j;
      EXPECT_EQ(NoteTable()[60 + 7 * i + j], rows[r][6 + j]) << "i=" << i << " j=" << j << " sharp";
    }
  }
}

TEST(NoteTable, BuildingResetsTheStateButKeepsTheDurationBase) {
  testing_support::TestMachine machine;
  // Nine differs from each reset value, so a field left alone would show.
  CurrentMusicState() = {9, 9, 9, 9, 9, 7000};
  BuildNoteTable();
  const MusicState& s = CurrentMusicState();
  EXPECT_EQ(s.octaveShift, 0);
  EXPECT_EQ(s.octave, 3);
  EXPECT_EQ(s.defaultLength, 4);
  EXPECT_EQ(s.tempo, 120);
  EXPECT_EQ(s.articulation, 7);
  EXPECT_EQ(s.durationBase, 7000);
}

TEST(MusicTimes, NotesRoundAndPausesTruncate) {
  struct Case {
    const char* name;
    std::int32_t base;
    std::uint8_t length;
    std::uint32_t onMs, offMs;
  } notes[] = {
      {"quarter n=1", 1000, 4, 291, 42},   {"eighth n=1", 1000, 8, 146, 21},   {"half n=1", 1000, 2, 584, 83},
      {"quarter n=7", 7000, 4, 2041, 292}, {"eighth n=7", 7000, 8, 1021, 146}, {"half n=7", 7000, 2, 4084, 583},
      {"dotted eighth", 1500, 8, 219, 31},
  };
  for (const Case& c : notes) {
    // The whole time is rounded first, then its sounding part: 240 * 1000 / (180 * 8) = 166.7
    // becomes 167, 7/8 of that is 146, and the remaining 21 are silent.
    NoteTimes t = NoteTime(c.base, 180, c.length, 7);
    EXPECT_EQ(t.onMs, c.onMs) << c.name;
    EXPECT_EQ(t.offMs, c.offMs) << c.name;
  }
  // The expected pauses are multiples of 30 ms: an exact 166.7 drops to 150, and length 241 to
  // nothing.
  EXPECT_EQ(PauseTime(1000, 180, 8), 150u);
  EXPECT_EQ(PauseTime(7000, 180, 8), 1140u);
  EXPECT_EQ(PauseTime(1000, 180, 241), 0u);
}

TEST(MusicTimes, LongNotesKeepTheirSoundingTime) {
  // 6000 ms at articulation 8 is past what a 16-bit product holds.
  NoteTimes t = NoteTime(7000, 70, 1, 8);
  EXPECT_EQ(t.onMs + t.offMs, 24000u);
  EXPECT_EQ(t.onMs, 24000u);
  // 240 * 32000 = 7680000 ms in all, of which 6/8 sound.
  t = NoteTime(32000, 1, 1, 6);
  EXPECT_EQ(t.onMs, 5760000u);
  EXPECT_EQ(t.offMs, 1920000u);
}

}  // namespace
}  // namespace music
