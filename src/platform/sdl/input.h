#pragma once
// The window's input: the event pump, the waits, the BIOS key buffer and the watch on
// the display's connection. The waits also keep the screen's held-back picture and the
// speaker's idle device on time, since nothing else runs while the program waits.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/backend.h"
#include "platform/sdl/display_watch.h"
#include "platform/sdl/poll_pacer.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/speaker.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/trace.h"

namespace platform::sdl {

class Input {
 public:
  Input(const SteadyClock& clock, DisplayWatch& watch, Screen& screen, Speaker& speaker, Trace& trace)
      : clock_(clock), watch_(watch), screen_(screen), speaker_(speaker), trace_(trace) {}
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Keys only, no text input, and the quit signals caught; after the screen opened.
  void Open();
  // The quit signals back to the system's defaults.
  void Close();

  std::optional<KeyEvent> PeekKey();
  KeyEvent TakeKey();
  void SleepMs(std::uint32_t delay_ms);
  LocalDateTime LocalNow();
  bool QuitRequested() const;

 private:
  void Pump();
  void Handle(const SDL_Event& event);
  void WaitFor(std::uint64_t duration_us);

  const SteadyClock& clock_;
  DisplayWatch& watch_;
  Screen& screen_;
  Speaker& speaker_;
  Trace& trace_;
  bool quit_ = false;
  std::deque<KeyEvent> keys_;
  std::uint64_t lastPumpUs_ = 0;
  PollPacer pacer_;
};

}  // namespace platform::sdl
