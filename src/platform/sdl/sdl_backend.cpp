#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/quit_signals.h"
#include "platform/sdl/key_table.h"
#include "platform/sdl/picture.h"
#include "platform/sdl/poll_pacer.h"
#include "platform/sdl/square_wave.h"
#include "platform/sdl/window_icon.h"
#include "platform/wall_clock.h"

// Last: it brings the X11 headers and their macros (None, Status, ...).
#include <SDL_syswm.h>

namespace platform::sdl {
namespace {

// The BIOS keyboard buffer holds 15 keys; further keys are lost.
constexpr std::size_t kKeyBufferSize = 15;
// No wait lasts longer than this, so a signal is noticed promptly where nothing else
// wakes the wait for it.
constexpr std::uint64_t kLongestWaitUs = 100'000;
// A wait on the X connection also wakes for a signal (see QuitWakeFd), so it can last
// until the next second of the clock; at rest the program wakes about once a second.
constexpr std::uint64_t kLongestQuietWaitUs = 1'000'000;
// Between looks at the keyboard the window's events are fetched at most this often.
constexpr std::uint64_t kPumpIntervalUs = 1'000;
// SleepMs naps until this close to its end and spins the rest.
constexpr std::uint64_t kSpinUs = 400;
// The speaker's audio device is closed after this much silence, so an idle program
// keeps no audio thread busy.
constexpr std::uint64_t kAudioIdleUs = 2'000'000;

// Set when the X server connection breaks (the server ended, the session closed).
std::atomic<bool> displayLost{false};

std::uint64_t ClockUs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000u;
}

// LOGBOOK_TRACE_PRESENT=PATH: one line per key the keyboard delivers,
// "key WALL_US ASCII SCAN", and per picture shown, "present WALL_US", for measuring
// latency and start-up and for checking keys end to end.
class Trace {
 public:
  Trace() {
    if (const char* path = std::getenv("LOGBOOK_TRACE_PRESENT"); path && *path) file_ = std::fopen(path, "w");
  }
  ~Trace() {
    if (file_) std::fclose(file_);
  }
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void Log(const char* what, const char* detail = "") {
    if (!file_) return;
    std::fprintf(file_, "%s %llu%s\n", what, static_cast<unsigned long long>(ClockUs(CLOCK_REALTIME)), detail);
    std::fflush(file_);
  }

 private:
  std::FILE* file_ = nullptr;
};

// Xlib hands the window's UTF-8 title to the window manager (_NET_WM_NAME) only under a
// UTF-8 character type: the user's when it is one, else C.UTF-8. Only LC_CTYPE changes,
// and a UTF-8 one classifies single bytes as C does, so nothing else reads differently.
void UseUtf8CharacterType() {
  auto utf8 = [] { return std::string_view(nl_langinfo(CODESET)) == "UTF-8"; };
  if (std::setlocale(LC_CTYPE, "") && utf8()) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") && utf8()) return;
  std::setlocale(LC_CTYPE, "C");
}

// The X client library writes to the server without guarding against SIGPIPE, so a
// write after the server ended would end the process before the pass under way is kept.
// The signal is caught and does nothing: the write fails, which is the loss of the
// display. Caught rather than ignored, so that the programs started from here get it as
// usual.
extern "C" void OnBrokenPipe(int) {}
void SurviveBrokenPipes() {
  struct sigaction survive {};
  survive.sa_handler = OnBrokenPipe;
  survive.sa_flags = SA_RESTART;
  sigemptyset(&survive.sa_mask);
  sigaction(SIGPIPE, &survive, nullptr);
}

std::string WindowTitle() {
  std::error_code error;
  std::string dir = std::filesystem::current_path(error).string();
  return "สมุดบันทึก — " + (error ? std::string("?") : dir);
}

class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(const Config& config)
      : aspect4x3_(config.aspect4x3),
        frameWidth_(config.adapter == Adapter::Hercules ? 720 : 640),
        frameHeight_(config.adapter == Adapter::Hercules ? 348 : 350),
        startUs_(ClockUs(CLOCK_MONOTONIC)) {}

  ~SdlBackend() override {
    CloseAudio();
    if (window_ && !DisplayGone()) SDL_DestroyWindow(window_);
    if (staging_) SDL_FreeSurface(staging_);
    // A connection that broke is left as it is: closing it would only talk to nobody.
    if (!DisplayGone()) SDL_Quit();
    RestoreQuitSignals();
  }

  bool Open(std::string& error);

  std::optional<KeyEvent> PeekKey() override;
  KeyEvent TakeKey() override;
  void Present(const VideoFrame& frame) override;
  void ShowNow() override {
    if (window_ && (pending_ || redraw_)) Show();
  }
  void CloseDisplay() override;
  void SleepMs(std::uint32_t delay_ms) override;
  std::uint64_t NowUs() override { return ClockUs(CLOCK_MONOTONIC) - startUs_; }
  LocalDateTime LocalNow() override;
  void ToneOn(std::uint32_t frequencyHz) override;
  void ToneOff() override;
  bool QuitRequested() override { return quit_ || QuitSignalled() || displayLost.load(); }

 private:
  void WatchX11Connection(Display* display);
  bool DisplayGone();
  void ForgetLostDisplay();
  void Pump();
  void Handle(const SDL_Event& event);
  void WaitFor(std::uint64_t duration_us);
  void ShowIfDue();
  void Show();
  void ToggleFullScreen();
  std::optional<std::pair<int, int>> RealWindowSize();
  void OpenAudio();
  void CloseAudio();
  static void FillAudio(void* wave, Uint8* stream, int length_bytes);

  bool aspect4x3_;
  int frameWidth_;
  int frameHeight_;
  std::uint64_t startUs_;
  SDL_Window* window_ = nullptr;
  int x11Fd_ = -1;  // the X server connection, waited on directly
  Display* x11Display_ = nullptr;
  ::Window x11Window_ = 0;
  bool fullScreen_ = false;
  bool quit_ = false;
  std::deque<KeyEvent> keys_;
  std::uint64_t lastPumpUs_ = 0;
  PollPacer pacer_;
  Trace trace_;

  // The picture: the newest frame, and what the window shows.
  std::uint64_t frameIntervalUs_ = 16'667;
  std::uint64_t lastShownUs_ = 0;
  bool pending_ = false;
  // A key was taken since the last picture: the next one answers it and is not held
  // back (keys come far slower than refreshes, so this adds few pictures).
  bool answeringKey_ = false;
  bool redraw_ = false;  // the window lost its picture (resized, exposed)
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

  // The speaker.
  SquareWave wave_{48000};
  SDL_AudioDeviceID audio_ = 0;
  bool audioFailed_ = false;
  bool toneOn_ = false;
  std::uint64_t toneOffUs_ = 0;
};

bool SdlBackend::Open(std::string& error) {
  const std::string_view headlessNote = "; LOGBOOK_VIDEO=headless runs the program without a display";
  // With no display named SDL would try each driver, and one of them prints its own
  // complaint on the way; a console user can still ask for one with SDL_VIDEODRIVER.
  auto isSet = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
    error = "no display to open the window on (DISPLAY is not set)" + std::string(headlessNote);
    return false;
  }
  if (!isSet("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, isSet("DISPLAY") ? "x11" : "wayland");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SurviveBrokenPipes();
  // SDL has Xlib parse the locale's whole compose table when the window system starts
  // (some 7 ms, a sixth of the start-up); keys are read by position with text input
  // off, so the table is never used and an empty one is given for that moment.
  const char* compose = std::getenv("XCOMPOSEFILE");
  const std::optional<std::string> ownCompose = compose ? std::optional<std::string>(compose) : std::nullopt;
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  UseUtf8CharacterType();
  const int started = SDL_Init(SDL_INIT_VIDEO);
  if (ownCompose)
    setenv("XCOMPOSEFILE", ownCompose->c_str(), 1);
  else
    unsetenv("XCOMPOSEFILE");
  if (started != 0) {
    error = std::string("cannot open the window: ") + SDL_GetError() + std::string(headlessNote);
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view driverName = driver ? driver : "";
  if (driverName.empty() || driverName == "offscreen" || driverName == "dummy" || driverName == "evdev") {
    error = "no display to open the window on (SDL video driver \"" + std::string(driverName) + "\")" +
            std::string(headlessNote);
    return false;
  }

  PictureLayout first = InitialPicture(frameWidth_, frameHeight_, 0, 0, aspect4x3_);
  SDL_Rect desktop{};
  if (SDL_GetDisplayUsableBounds(0, &desktop) == 0)
    first = InitialPicture(frameWidth_, frameHeight_, desktop.w, desktop.h, aspect4x3_);
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0)
    frameIntervalUs_ = 1'000'000u / static_cast<unsigned>(mode.refresh_rate);

  window_ = SDL_CreateWindow(WindowTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, first.width,
                             first.height, SDL_WINDOW_RESIZABLE);
  if (!window_) {
    error = std::string("cannot open the window: ") + SDL_GetError() + std::string(headlessNote);
    return false;
  }
  SDL_SetWindowMinimumSize(window_, frameWidth_, PictureHeight(frameWidth_, frameHeight_, 1, aspect4x3_));
  SetWindowIcon(window_);
  // On X11 the waits watch the server connection themselves: SDL's own wait sends the
  // window a wake-up message from a second connection, which can reach the server after
  // the window is gone when it closes, and the X error then ends the process with 1.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
    x11Fd_ = ConnectionNumber(info.info.x11.display);
    x11Display_ = info.info.x11.display;
    x11Window_ = info.info.x11.window;
    WatchX11Connection(info.info.x11.display);
  }
  SDL_StopTextInput();
  // Only keys and the window's own events matter; the rest would only wake the waits.
  for (Uint32 type : {SDL_TEXTINPUT, SDL_TEXTEDITING, SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
                      SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_DROPFILE,
                      SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE, SDL_KEYMAPCHANGED})
    SDL_EventState(type, SDL_IGNORE);

  InstallQuitSignals();
  return true;
}

// Xlib's answer to a broken connection is to end the process (exit code 1), which
// would lose the pass under way. Its handlers are asked instead to note the loss and
// go back, which makes the loss the same request to end as the close button. They
// are looked up in the libX11 that SDL has already loaded, so nothing more is linked.
void SdlBackend::WatchX11Connection(Display* display) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return;
  using IoErrorHandler = int (*)(Display*);
  using IoErrorExitHandler = void (*)(Display*, void*);
  auto setHandler = reinterpret_cast<IoErrorHandler (*)(IoErrorHandler)>(dlsym(x11, "XSetIOErrorHandler"));
  // Since libX11 1.7: the handler that runs in place of the exit.
  auto setExitHandler =
      reinterpret_cast<void (*)(Display*, IoErrorExitHandler, void*)>(dlsym(x11, "XSetIOErrorExitHandler"));
  // On the way out there is nothing left to keep: the process ends there and then, with
  // its exit code, rather than going back into a library that may wait for ever on the
  // broken connection (this also covers SDL's second connection to the server).
  if (setHandler && setExitHandler) {
    setHandler([](Display*) {
      if (LastStepBegun()) EndNow();
      displayLost.store(true);
      return 0;
    });
    setExitHandler(
        display,
        [](Display*, void*) {
          if (LastStepBegun()) EndNow();
          displayLost.store(true);
        },
        nullptr);
  }
  dlclose(x11);  // SDL keeps it loaded
}

// True once the X server connection is known to be broken. The socket is looked at as
// well: a server that ended shows as a hang-up there before Xlib has read from it, and
// a call that waits for the server's answer would otherwise be the first to find out.
bool SdlBackend::DisplayGone() {
  if (!displayLost.load() && x11Fd_ >= 0) {
    pollfd connection{x11Fd_, POLLRDHUP, 0};
    if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0)
      displayLost.store(true);
  }
  if (!displayLost.load()) return false;
  ForgetLostDisplay();
  return true;
}

// From here on the window is not touched again: the program writes back what it has
// and ends without a display.
void SdlBackend::ForgetLostDisplay() {
  window_ = nullptr;
  x11Fd_ = -1;
  x11Display_ = nullptr;
  x11Window_ = 0;
  pending_ = false;
  redraw_ = false;
}

void SdlBackend::Pump() {
  lastPumpUs_ = NowUs();
  if (!window_ || DisplayGone()) return;
  SDL_Event event;
  while (window_ && SDL_PollEvent(&event)) {
    Handle(event);
    if (displayLost.load()) ForgetLostDisplay();
  }
  if (displayLost.load()) ForgetLostDisplay();
}

void SdlBackend::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: redraw_ = true; break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool alt = (key.mod & KMOD_ALT) != 0;
      if (key.scancode == SDL_SCANCODE_F11 ||
          (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER))) {
        if (!event.key.repeat) ToggleFullScreen();
        break;
      }
      if (std::optional<KeyEvent> bios = TranslateKey(key.scancode, key.mod)) {
        char codes[16];
        std::snprintf(codes, sizeof codes, " %d %d", bios->ascii, bios->scan);
        trace_.Log("key", codes);
        if (keys_.size() < kKeyBufferSize) keys_.push_back(*bios);
      }
      break;
    }
    default: break;
  }
}

void SdlBackend::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  // Without a window manager nobody carries out the change, yet SDL takes the window
  // for the size of the display from then on; back in a window, it is told the size
  // the window really has.
  if (!fullScreen_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (auto real = RealWindowSize(); real && *real != std::pair(w, h))
      SDL_SetWindowSize(window_, real->first, real->second);
  }
  redraw_ = true;
}

// The size of the window on the X server, which can differ from what SDL believes
// (see ToggleFullScreen); nothing when not on X11.
std::optional<std::pair<int, int>> SdlBackend::RealWindowSize() {
  if (!x11Display_ || !x11Window_) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x11Display_, x11Window_, &attributes) == 0) return std::nullopt;
  return std::pair(attributes.width, attributes.height);
}

// Waits until `duration_us` has passed, a key is waiting or the end is requested,
// handling the window's events and showing a held-back picture when its time comes.
void SdlBackend::WaitFor(std::uint64_t duration_us) {
  const std::uint64_t deadline = NowUs() + duration_us;
  for (;;) {
    ShowIfDue();
    const std::uint64_t now = NowUs();
    if (audio_ && !toneOn_ && now - toneOffUs_ >= kAudioIdleUs) CloseAudio();
    if (!keys_.empty() || QuitRequested() || now >= deadline) return;
    const bool wakesForSignals = window_ && x11Fd_ >= 0 && QuitWakeFd() >= 0;
    std::uint64_t until = std::min(deadline, now + (wakesForSignals ? kLongestQuietWaitUs : kLongestWaitUs));
    if (pending_) until = std::min(until, std::max(now, lastShownUs_ + frameIntervalUs_));
    if (audio_ && !toneOn_) until = std::min(until, std::max(now, toneOffUs_ + kAudioIdleUs));
    const int timeout_ms = static_cast<int>((until - now + 999) / 1000);
    if (!window_) {
      timespec pause{0, static_cast<long>(until - now) * 1000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (x11Fd_ >= 0) {
      // Nothing touches the connection between this pump and the poll, so no event
      // can sit unseen in the client's queue while the poll sleeps.
      Pump();
      if (!keys_.empty() || QuitRequested()) return;
      pollfd watched[2] = {{x11Fd_, POLLIN, 0}, {QuitWakeFd(), POLLIN, 0}};
      // The kernel lets a wait run late by 0.1 % of its length (1 ms on a second), so
      // it is asked to end that much early; the rest, if any, is a wait of its own.
      const std::uint64_t wait_us = std::max<std::uint64_t>(until - now - (until - now) / 1000, 1);
      const timespec timeout{static_cast<time_t>(wait_us / 1'000'000), static_cast<long>(wait_us % 1'000'000) * 1000};
      ppoll(watched, QuitWakeFd() >= 0 ? 2 : 1, &timeout, nullptr);
      Pump();
      continue;
    }
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, std::max(timeout_ms, 1))) {
      Handle(event);
      Pump();
    }
    lastPumpUs_ = NowUs();
  }
}

std::optional<KeyEvent> SdlBackend::PeekKey() {
  const std::uint64_t now = NowUs();
  if (now - lastPumpUs_ >= kPumpIntervalUs) Pump();
  ShowIfDue();
  if (keys_.empty()) {
    if (std::uint64_t wait = pacer_.EmptyPoll(now)) WaitFor(wait);
    if (keys_.empty()) return std::nullopt;
  }
  pacer_.Reset();
  return keys_.front();
}

KeyEvent SdlBackend::TakeKey() {
  pacer_.Reset();
  Pump();
  while (keys_.empty()) {
    if (QuitRequested()) throw QuitRequest();
    WaitFor(kLongestQuietWaitUs);
  }
  KeyEvent key = keys_.front();
  keys_.pop_front();
  answeringKey_ = true;
  return key;
}

void SdlBackend::Present(const VideoFrame& frame) {
  pendingWidth_ = frame.width;
  pendingHeight_ = frame.height;
  pendingPixels_.assign(frame.pixels.begin(), frame.pixels.end());
  pendingPalette_ = frame.palette;
  pending_ = true;
  ShowIfDue();
}

// Shows the newest picture unless one was shown less than a display refresh ago.
void SdlBackend::ShowIfDue() {
  if (!window_ || (!pending_ && !redraw_) || DisplayGone()) return;
  if (!redraw_ && !answeringKey_ && NowUs() - lastShownUs_ < frameIntervalUs_ && lastShownUs_ != 0) return;
  Show();
}

void SdlBackend::Show() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // After the swap the pending buffer holds the picture shown before, to compare with.
  bool whole = redraw_;
  if (pending_) {
    std::swap(shownPixels_, pendingPixels_);
    whole = whole || pendingPalette_ != shownPalette_ || pendingWidth_ != shownWidth_ ||
            pendingHeight_ != shownHeight_ || pendingPixels_.size() != shownPixels_.size();
    shownPalette_ = pendingPalette_;
    shownWidth_ = pendingWidth_;
    shownHeight_ = pendingHeight_;
    pending_ = false;
  }
  if (shownWidth_ <= 0 || shownHeight_ <= 0 ||
      shownPixels_.size() < static_cast<std::size_t>(shownWidth_) * shownHeight_) {
    redraw_ = false;  // nothing to show yet
    return;
  }

  // The picture is centred in what the window shows: a surface larger than the window
  // (full screen asked for where no window manager gives it) shows only its top left.
  int areaWidth = surface->w, areaHeight = surface->h;
  if (whole || redraw_) {
    if (auto real = RealWindowSize()) {
      areaWidth = std::min(areaWidth, real->first);
      areaHeight = std::min(areaHeight, real->second);
    }
    shownArea_ = {areaWidth, areaHeight};
  } else {
    areaWidth = std::min(areaWidth, shownArea_.first);
    areaHeight = std::min(areaHeight, shownArea_.second);
  }
  const PictureLayout layout = FitPicture(shownWidth_, shownHeight_, areaWidth, areaHeight, aspect4x3_);
  whole = whole || surface != shownSurface_ || !(layout == shownLayout_);
  const Target surfaceArea{nullptr, 0, surface->w, surface->h};
  // Only what changed (the clock, typed text, a moved highlight) is drawn and sent.
  std::vector<ScreenBox> boxes;
  if (whole)
    boxes.push_back(ScreenBox{0, shownHeight_, 0, shownWidth_});
  else
    boxes = ChangedBoxes(pendingPixels_, shownPixels_, shownWidth_, shownHeight_);
  if (boxes.empty()) return;

  SDL_Surface* target = surface;
  if (surface->format->BytesPerPixel != 4) {
    if (!staging_ || staging_->w != surface->w || staging_->h != surface->h) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!staging_) return;
    }
    target = staging_;
  }
  std::uint32_t colours[16];
  for (int i = 0; i < 16; ++i)
    colours[i] = SDL_MapRGB(target->format, shownPalette_[i].r, shownPalette_[i].g, shownPalette_[i].b);
  if (SDL_MUSTLOCK(target)) SDL_LockSurface(target);
  // The border around the picture is black. A picture that fills the window, as the
  // first one does, leaves none to clear (a fresh surface: every pass over it costs).
  const bool border =
      layout.x > 0 || layout.y > 0 || layout.x + layout.width < target->w || layout.y + layout.height < target->h;
  if (whole && border) SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
  const Target pixels{static_cast<std::uint8_t*>(target->pixels), target->pitch, target->w, target->h};
  std::vector<SDL_Rect> rects;
  for (const ScreenBox& box : boxes) {
    RenderBox(shownPixels_, shownWidth_, shownHeight_, colours, layout, pixels, box);
    const WindowRect rect = WindowRectOf(box, shownHeight_, layout, surfaceArea);
    if (rect.w > 0 && rect.h > 0) rects.push_back(SDL_Rect{rect.x, rect.y, rect.w, rect.h});
  }
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

  if (whole) {
    if (target != surface) SDL_BlitSurface(staging_, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(window_);
  } else if (!rects.empty()) {
    if (target != surface)
      for (SDL_Rect& rect : rects) SDL_BlitSurface(staging_, &rect, surface, &rect);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }
  shownLayout_ = layout;
  shownSurface_ = surface;
  redraw_ = false;
  answeringKey_ = false;
  lastShownUs_ = NowUs();
  trace_.Log("present");
}

// The display closes only on the way out, so the bounded last step starts here, when
// the run has nothing left to write.
void SdlBackend::CloseDisplay() {
  BeginLastStep();
  if (!window_ || DisplayGone()) return;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  x11Fd_ = -1;
  x11Display_ = nullptr;
  x11Window_ = 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlBackend::SleepMs(std::uint32_t delay_ms) {
  pacer_.Reset();
  const std::uint64_t deadline = NowUs() + std::uint64_t{delay_ms} * 1000u;
  for (;;) {
    const std::uint64_t now = NowUs();
    if (now >= deadline || QuitRequested()) return;
    // The last stretch is spun: a nap or a yield can come back a time slice late.
    if (deadline - now <= kSpinUs) continue;
    // Nap in short steps so the window stays alive through a long note, but leave the
    // window alone near the end, where its work would make the delay late.
    if (deadline - now > 3'000) {
      if (now - lastPumpUs_ >= 20'000) Pump();
      ShowIfDue();
    }
    const std::uint64_t later = NowUs();
    if (later + kSpinUs >= deadline) continue;
    const std::uint64_t nap = std::min<std::uint64_t>(deadline - later - kSpinUs, 20'000);
    timespec pause{0, static_cast<long>(nap) * 1000};
    nanosleep(&pause, nullptr);
  }
}

LocalDateTime SdlBackend::LocalNow() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  if (std::uint64_t wait = pacer_.TimeRead(static_cast<std::uint64_t>(wall.tv_nsec) / 1000u)) {
    WaitFor(wait);
    clock_gettime(CLOCK_REALTIME, &wall);
  }
  return LocalDateTimeAt(wall);
}

void SdlBackend::FillAudio(void* wave, Uint8* stream, int length_bytes) {
  static_cast<SquareWave*>(wave)->Fill(
      std::span<float>(reinterpret_cast<float*>(stream), static_cast<std::size_t>(length_bytes) / sizeof(float)));
}

// Opened at the first tone rather than at start-up: most of a session is silent, and
// a machine without sound then costs nothing.
void SdlBackend::OpenAudio() {
  // Each sound system prints its own complaints on a machine without it, so only those
  // that are there are asked.
  if (const char* chosen = std::getenv("SDL_AUDIODRIVER"); chosen == nullptr || *chosen == '\0') {
    auto exists = [](const std::string& path) {
      std::error_code error;
      return std::filesystem::exists(path, error);
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string runtimeDir = runtime ? runtime : "";
    std::string drivers;
    if (!runtimeDir.empty() && exists(runtimeDir + "/pipewire-0")) drivers += "pipewire,";
    if (std::getenv("PULSE_SERVER") || (!runtimeDir.empty() && exists(runtimeDir + "/pulse/native")))
      drivers += "pulseaudio,";
    if (exists("/dev/snd")) drivers += "alsa,";
    if (drivers.empty()) {
      audioFailed_ = true;
      return;
    }
    drivers.pop_back();
    SDL_SetHint(SDL_HINT_AUDIODRIVER, drivers.c_str());
  }
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    audioFailed_ = true;
    return;
  }
  SDL_AudioSpec want{};
  want.freq = wave_.sample_rate();
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = &SdlBackend::FillAudio;
  want.userdata = &wave_;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_ == 0) {
    audioFailed_ = true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  SDL_PauseAudioDevice(audio_, 0);
}

void SdlBackend::CloseAudio() {
  if (audio_ == 0) return;
  SDL_CloseAudioDevice(audio_);
  audio_ = 0;
}

void SdlBackend::ToneOn(std::uint32_t frequencyHz) {
  if (audioFailed_) return;
  if (audio_ == 0) OpenAudio();
  if (audio_ == 0) return;
  wave_.SetFrequency(frequencyHz);
  toneOn_ = true;
}

void SdlBackend::ToneOff() {
  wave_.SetFrequency(0);
  if (toneOn_) toneOffUs_ = NowUs();
  toneOn_ = false;
}

}  // namespace

}  // namespace platform::sdl

#if defined(__SANITIZE_ADDRESS__)
// The display's client libraries keep a few blocks until the process ends, by design.
extern "C" const char* __lsan_default_suppressions() { return "leak:libX11.so\nleak:libdbus-1.so\nleak:libxcb.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace platform::sdl {

std::unique_ptr<Backend> CreateSdlBackend(const Config& config, std::string& error) {
  auto backend = std::make_unique<SdlBackend>(config);
  if (!backend->Open(error)) return nullptr;
  return backend;
}

}  // namespace platform::sdl
