#pragma once
// The PC-speaker tune: a small music-string language played from a table of
// equal-tempered pitches, and the built-in tune of the first menu.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace music {

inline constexpr std::size_t kNoteCount = 117;

// Carried from each music string to the next for the whole run.
struct MusicState {
  std::uint8_t octaveShift = 0;
  std::uint8_t octave = 3;           // octave 3 runs from middle C to the B above 440 Hz
  std::uint8_t defaultLength = 4;    // 1 whole, 2 half, 4 quarter, ...
  std::uint8_t tempo = 120;          // quarter notes per minute at duration base 1000
  std::uint8_t articulation = 7;     // eighths of a note's time during which it sounds
  std::int16_t durationBase = 1000;  // 1000 x the tune's slowness; not reset by BuildNoteTable
};

// The installed machine's.
MusicState& CurrentMusicState();

// Table octaves i = 0..7 start on A at 27.5 Hz and hold A B C D E F G at 7i + 1 .. 7i + 7;
// 60 places higher each letter's sharp. 0 and 57-60 are never filled. The installed
// machine's.
std::array<std::uint16_t, kNoteCount>& NoteTable();

// Resets the state (the duration base excepted) and fills NoteTable().
void BuildNoteTable();

struct NoteTimes {
  std::uint32_t onMs = 0;   // the tone sounds
  std::uint32_t offMs = 0;  // then silence until the next note
};
// A note of `length` (4 = quarter) whose own duration base is `base`; tempo and length
// are at least 1.
NoteTimes NoteTime(std::int32_t base, std::uint8_t tempo, std::uint8_t length, std::uint8_t articulation);
// A pause, in truncating integer arithmetic unlike a note.
std::uint32_t PauseTime(std::int32_t base, std::uint8_t tempo, std::uint8_t length);

struct MusicNumber {
  std::uint8_t value = 0;  // the number modulo 256; 0 when not clean
  bool clean = false;      // at least one digit, and the run fits in 16 bits signed
};
// Reads the digits after the character at p and leaves p on the first non-digit.
MusicNumber ReadMusicNumber(std::string_view text, std::size_t& p);
// Moves p over the dots at p; each multiplies base by 3/2, truncating.
void ApplyDots(std::string_view text, std::size_t& p, std::int32_t& base);

// Plays one string with CurrentMusicState(); returns at its end ("$" or the last
// character) or after a note when a key is waiting, leaving the key unread. The
// speaker is silent on return.
void PlayMusicString(std::string_view text);

// The built-in tune at slowness n (1 normal, larger slower). A key that stops one of the
// first three phrases is read and dropped; one that stops the last stays for the caller.
void PlayTune(std::int16_t n);

}  // namespace music
