#pragma once
// The window's screen: opens the window, shows the pictures paced to the display's
// refresh (only the changed boxes), full screen and the window's size.

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/config.h"
#include "platform/sdl/display_watch.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/trace.h"

namespace platform::sdl {

class Screen {
 public:
  Screen(const Config& config, const SteadyClock& clock, DisplayWatch& watch, Trace& trace);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Starts SDL's video and opens the window; on failure says why in `error`.
  bool Open(std::string& error);
  // Leaves the window alone if its display is lost; frees what is the program's own.
  void Close();
  // The window goes away for good (the way out).
  void CloseDisplay();
  // A window to show pictures in and take events from: opened, not closed, not lost.
  bool Shows() const { return window_ != nullptr && !watch_.Lost(); }

  void Present(const VideoFrame& frame);
  // Shows the newest picture unless one was shown less than a display refresh ago.
  void ShowIfDue();
  void ShowNow();
  // When the picture held back is due; nothing when none is.
  std::optional<std::uint64_t> NextShowUs() const;

  // The window lost its picture (resized, exposed).
  void Redraw() { redraw_ = true; }
  // A key was taken: the next picture answers it and is not held back (keys come far
  // slower than refreshes, so this adds few pictures).
  void KeyTaken() { answeringKey_ = true; }
  void ToggleFullScreen();

 private:
  void Show();

  bool aspect4x3_;
  int frameWidth_;
  int frameHeight_;
  const SteadyClock& clock_;
  DisplayWatch& watch_;
  Trace& trace_;
  SDL_Window* window_ = nullptr;
  bool fullScreen_ = false;

  // The newest frame, and what the window shows.
  std::uint64_t frameIntervalUs_ = 16'667;
  std::uint64_t lastShownUs_ = 0;
  bool pending_ = false;
  bool answeringKey_ = false;
  bool redraw_ = false;
  int pendingWidth_ = 0, pendingHeight_ = 0;
  std::vector<std::uint8_t> pendingPixels_;
  std::array<Rgb, 16> pendingPalette_{};
  int shownWidth_ = 0, shownHeight_ = 0;
  std::vector<std::uint8_t> shownPixels_;
  std::array<Rgb, 16> shownPalette_{};
  PictureLayout shownLayout_;
  std::pair<int, int> shownArea_{0, 0};  // the part of the surface the window shows
  SDL_Surface* shownSurface_ = nullptr;
  SDL_Surface* staging_ = nullptr;  // for a window surface that is not 32 bits a pixel
};

}  // namespace platform::sdl
