#pragma once
// The PC speaker on the sound card: the audio device is opened at the first tone and
// put away after a while of silence.

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "platform/sdl/square_wave.h"
#include "platform/sdl/steady_clock.h"

namespace platform::sdl {

class Speaker {
 public:
  explicit Speaker(const SteadyClock& clock) : clock_(clock) {}
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  void ToneOn(std::uint32_t frequencyHz);
  void ToneOff();
  void Close();

  // Closes the device once it has been silent long enough, so an idle program keeps
  // no audio thread busy.
  void CloseIfIdle(std::uint64_t nowUs);
  // When an open, silent device is to be closed; nothing when none is.
  std::optional<std::uint64_t> NextCloseUs() const;

 private:
  void Open();
  static void Fill(void* wave, Uint8* stream, int length_bytes);

  const SteadyClock& clock_;
  SquareWave wave_{48000};
  SDL_AudioDeviceID audio_ = 0;
  bool failed_ = false;
  bool toneOn_ = false;
  std::uint64_t toneOffUs_ = 0;
};

}  // namespace platform::sdl
