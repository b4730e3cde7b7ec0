#pragma once
// The one door out of the program: everything the platform layer needs from the
// machine it runs on. The SDL window and the headless driver are its two implementations.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace platform {

// A key as the PC BIOS delivers it: character code (0 for an extended key) and scan code.
struct KeyEvent {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
  friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

struct LocalDateTime {
  int year = 1980;  // Common Era
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int weekday = 2;  // 0 = Sunday ... 6 = Saturday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The visible page as the screen shows it: one palette index per pixel and the
// palette already resolved (entry 0 is the background colour; monochrome is 0 black,
// anything else white).
struct VideoFrame {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> pixels;  // width * height, row by row
  std::array<Rgb, 16> palette{};
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Looks for a key without taking it; a look that finds none is one poll.
  virtual std::optional<KeyEvent> PeekKey() = 0;
  // Takes the next key, waiting for one as long as it takes.
  virtual KeyEvent TakeKey() = 0;

  // Shows a new picture of the visible page.
  virtual void Present(const VideoFrame& frame) = 0;
  // Puts the picture last presented on the screen at once: Present may hold one back
  // to pace the frames, which a long operation ahead would keep from view.
  virtual void ShowNow() {}
  // Leaves graphics mode (the window goes away or shows nothing more).
  virtual void CloseDisplay() = 0;

  virtual void SleepMs(std::uint32_t delay_ms) = 0;
  // Monotonic time since the backend started.
  virtual std::uint64_t NowUs() = 0;
  virtual LocalDateTime LocalNow() = 0;

  virtual void ToneOn(std::uint32_t frequencyHz) = 0;
  virtual void ToneOff() = 0;

  // The user closed the window, or the process was asked to end.
  virtual bool QuitRequested() = 0;
};

}  // namespace platform
