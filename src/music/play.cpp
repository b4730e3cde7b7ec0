#include <algorithm>
#include <array>
#include <limits>
#include <optional>

#include "music/music.h"
#include "platform/keyboard.h"
#include "platform/timing.h"

namespace music {
namespace {

constexpr std::string_view kPhrase1 = "L4O3BO4EO3BG#L8EG#L4BL8BO4C#O3BP8";
constexpr std::string_view kPhrase2 = "L8BBO4L4EL8F#L4G#AL2G#L8F#P8";
constexpr std::string_view kPhrase4 = "L8O3BBO4L4G#L8EL4F#L8D#L2EP8";

// The largest slowness whose duration base still fits the state's 16 bits.
constexpr std::int16_t kSlowest = std::numeric_limits<std::int16_t>::max() / 1000;

// The end of the text reads as the end mark, as many times as it is looked at.
char At(std::string_view text, std::size_t p) { return p < text.size() ? text[p] : '$'; }

char Upcase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Octaves past 7, and the places of octave 7 the table leaves empty or lacks, have no
// pitch of their own: such a note is a rest of its full time.
std::optional<std::uint16_t> PitchOf(std::uint8_t octave, std::uint8_t index) {
  if (octave > 7) return std::nullopt;
  if ((index >= 1 && index <= 56) || (index >= 61 && index < kNoteCount)) return NoteTable()[index];
  return std::nullopt;
}

void SoundNote(std::optional<std::uint16_t> pitch, NoteTimes times) {
  if (pitch) platform::Sound(*pitch);
  platform::Delay(times.onMs);
  platform::NoSound();
  platform::Delay(times.offMs);
}

// Takes the waiting key out, both bytes of an extended one.
void DiscardKey() {
  if (platform::ReadKey() == 0) platform::ReadKey();
}

}  // namespace

MusicNumber ReadMusicNumber(std::string_view text, std::size_t& p) {
  ++p;
  const std::size_t first = p;
  long value = 0;
  bool fits = true;
  for (; IsDigit(At(text, p)); ++p) {
    value = value * 10 + (At(text, p) - '0');
    if (value > std::numeric_limits<std::int16_t>::max()) {
      fits = false;
      value = 0;
    }
  }
  if (p == first || !fits) return {};
  return {static_cast<std::uint8_t>(value % 256), true};
}

void ApplyDots(std::string_view text, std::size_t& p, std::int32_t& base) {
  for (; At(text, p) == '.'; ++p)
    base = static_cast<std::int32_t>(
        std::min<long long>(static_cast<long long>(base) * 3 / 2, std::numeric_limits<std::int32_t>::max()));
}

void PlayMusicString(std::string_view text) {
  MusicState& state = CurrentMusicState();
  std::size_t p = 0;
  for (;;) {
    std::uint8_t length = state.defaultLength;
    std::int32_t base = state.durationBase;
    const char c = Upcase(At(text, p));

    if (c >= 'A' && c <= 'G') {
      // A language octave runs from C to B: A and B take the table octave above.
      auto index = static_cast<std::uint8_t>(7 * state.octave + (c - 'A' + 1) + (c <= 'B' ? 7 : 0));
      ++p;
      const char c2 = At(text, p);
      if (c2 == '#' || c2 == '+' || c2 == '-') {
        index = static_cast<std::uint8_t>(index + (c2 == '-' ? 59 : 60));  // flat: the sharp below
        const MusicNumber number = ReadMusicNumber(text, p);
        if (number.clean) length = number.value;
        ApplyDots(text, p, base);
      } else if (IsDigit(c2)) {
        --p;
        length = ReadMusicNumber(text, p).value;
        ApplyDots(text, p, base);
      } else if (c2 == '.') {
        ApplyDots(text, p, base);
      }
      if (length == 0) length = state.defaultLength;
      SoundNote(PitchOf(state.octave, index), NoteTime(base, state.tempo, length, state.articulation));
      if (platform::KeyPressed()) return;
      continue;
    }

    switch (c) {
      case 'L':
      case 'T': {
        // A length or tempo of 0 would stop time itself; the command is ignored.
        const std::uint8_t value = ReadMusicNumber(text, p).value;
        if (value != 0) (c == 'L' ? state.defaultLength : state.tempo) = value;
        break;
      }
      case 'O': state.octave = static_cast<std::uint8_t>(ReadMusicNumber(text, p).value + state.octaveShift); break;
      case 'S': state.octaveShift = ReadMusicNumber(text, p).value; break;
      case 'M': {
        const char how = At(text, p + 1);
        if (how == 'S') state.articulation = 6;
        if (how == 'N') state.articulation = 7;
        if (how == 'L') state.articulation = 8;
        p += 2;
        break;
      }
      case 'P':
        length = ReadMusicNumber(text, p).value;
        ApplyDots(text, p, base);
        if (length != 0) platform::Delay(PauseTime(base, state.tempo, length));  // P0: no pause
        break;
      default: ++p; break;
    }
    if (c == '$') {
      platform::NoSound();
      return;
    }
  }
}

void PlayTune(std::int16_t n) {
  // Below 1 the times have no meaning; above kSlowest the base would not fit.
  n = std::clamp<std::int16_t>(n, 1, kSlowest);
  CurrentMusicState().durationBase = static_cast<std::int16_t>(1000 * n);
  BuildNoteTable();
  PlayMusicString("T180");
  for (std::string_view phrase : {kPhrase1, kPhrase2, kPhrase1}) {
    PlayMusicString(phrase);
    if (platform::KeyPressed()) {
      DiscardKey();
      return;
    }
  }
  PlayMusicString(kPhrase4);
}

}  // namespace music
