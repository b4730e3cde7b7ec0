#include <cmath>
#include <limits>

#include "music/music.h"
#include "platform/machine.h"

namespace music {
namespace {

struct Music {
  MusicState state{};
  std::array<std::uint16_t, kNoteCount> noteTable{};
};
Music& State() { return platform::CurrentMachine().part<Music>(); }

std::uint16_t RoundHz(long double hz) { return static_cast<std::uint16_t>(std::llround(hz)); }

std::uint32_t ClampMs(long long ms) {
  if (ms < 0) return 0;
  if (ms > std::numeric_limits<std::uint32_t>::max()) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(ms);
}

}  // namespace

MusicState& CurrentMusicState() { return State().state; }
std::array<std::uint16_t, kNoteCount>& NoteTable() { return State().noteTable; }

void BuildNoteTable() {
  const std::int16_t base = CurrentMusicState().durationBase;
  CurrentMusicState() = MusicState{};
  CurrentMusicState().durationBase = base;

  // Long double keeps a 64-bit mantissa, so the chained products stay on the rounded
  // values of 27.5 x 2^(s/12): none but 27.5 itself lies near a half.
  const long double r = std::pow(2.0L, 1.0L / 12.0L);
  NoteTable().fill(0);
  long double a = 27.5L;
  for (std::size_t i = 0; i < 8; ++i) {
    const long double A = a, B = A * r * r, C = B * r, D = C * r * r, E = D * r * r, F = E * r, G = F * r * r;
    const long double letters[7] = {A, B, C, D, E, F, G};
    for (std::size_t j = 1; j <= 7; ++j) {
      NoteTable()[7 * i + j] = RoundHz(letters[j - 1]);
      NoteTable()[60 + 7 * i + j] = RoundHz(letters[j - 1] * r);
    }
    a = G * r * r;
  }
}

NoteTimes NoteTime(std::int32_t base, std::uint8_t tempo, std::uint8_t length, std::uint8_t articulation) {
  // Wide arithmetic throughout, so that a long note cannot overflow into a meaningless
  // sounding time.
  const long long t = std::llround(static_cast<double>(base) / tempo / length * 240.0);
  const long long on = std::llround(static_cast<double>(articulation) * static_cast<double>(t) / 8.0);
  return {ClampMs(on), ClampMs(t - on)};
}

std::uint32_t PauseTime(std::int32_t base, std::uint8_t tempo, std::uint8_t length) {
  return ClampMs(static_cast<long long>(240 / length) * (base / tempo));
}

}  // namespace music
