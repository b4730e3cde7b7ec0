#include "platform/sdl/screen.h"

#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/sdl/window_icon.h"

namespace platform::sdl {
namespace {

// Xlib hands the window's UTF-8 title to the window manager (_NET_WM_NAME) only under a
// UTF-8 character type: the user's when it is one, else C.UTF-8. Only LC_CTYPE changes,
// and a UTF-8 one classifies single bytes as C does, so nothing else reads differently.
void UseUtf8CharacterType() {
  auto utf8 = [] { return std::string_view(nl_langinfo(CODESET)) == "UTF-8"; };
  if (std::setlocale(LC_CTYPE, "") && utf8()) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") && utf8()) return;
  std::setlocale(LC_CTYPE, "C");
}

std::string WindowTitle() {
  std::error_code error;
  std::string dir = std::filesystem::current_path(error).string();
  return "สมุดบันทึก — " + (error ? std::string("?") : dir);
}

}  // namespace

Screen::Screen(const Config& config, const SteadyClock& clock, DisplayWatch& watch, Trace& trace)
    : aspect4x3_(config.aspect4x3),
      frameWidth_(config.adapter == Adapter::Hercules ? 720 : 640),
      frameHeight_(config.adapter == Adapter::Hercules ? 348 : 350),
      clock_(clock),
      watch_(watch),
      trace_(trace) {}

bool Screen::Open(std::string& error) {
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
  watch_.Watch(window_);
  return true;
}

void Screen::Close() {
  if (window_ && !watch_.Gone()) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
}

void Screen::CloseDisplay() {
  if (!window_ || watch_.Gone()) return;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  watch_.Forget();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::optional<std::uint64_t> Screen::NextShowUs() const {
  if (!pending_ || !Shows()) return std::nullopt;
  return lastShownUs_ + frameIntervalUs_;
}

void Screen::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  SDL_ShowCursor(fullScreen_ ? SDL_DISABLE : SDL_ENABLE);
  // Without a window manager nobody carries out the change, yet SDL takes the window
  // for the size of the display from then on; back in a window, it is told the size
  // the window really has.
  if (!fullScreen_) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (auto real = watch_.WindowSize(); real && *real != std::pair(w, h))
      SDL_SetWindowSize(window_, real->first, real->second);
  }
  redraw_ = true;
}

void Screen::Present(const VideoFrame& frame) {
  pendingWidth_ = frame.width;
  pendingHeight_ = frame.height;
  pendingPixels_.assign(frame.pixels.begin(), frame.pixels.end());
  pendingPalette_ = frame.palette;
  pending_ = true;
  ShowIfDue();
}

void Screen::ShowNow() {
  if (Shows() && (pending_ || redraw_)) Show();
}

void Screen::ShowIfDue() {
  if (!Shows() || (!pending_ && !redraw_) || watch_.Gone()) return;
  const std::uint64_t now = clock_.NowUs();
  if (!redraw_ && !answeringKey_ && now - lastShownUs_ < frameIntervalUs_ && lastShownUs_ != 0) return;
  Show();
}

void Screen::Show() {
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
    if (auto real = watch_.WindowSize()) {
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
  lastShownUs_ = clock_.NowUs();
  trace_.Log("present");
}

}  // namespace platform::sdl
