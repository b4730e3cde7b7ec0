#include "platform/sdl/input.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "platform/errors.h"
#include "platform/quit_signals.h"
#include "platform/sdl/key_table.h"
#include "platform/wall_clock.h"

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

}  // namespace

void Input::Open() {
  SDL_StopTextInput();
  // Only keys and the window's own events matter; the rest would only wake the waits.
  for (Uint32 type : {SDL_TEXTINPUT, SDL_TEXTEDITING, SDL_KEYUP, SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN,
                      SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL, SDL_FINGERDOWN, SDL_FINGERUP, SDL_FINGERMOTION, SDL_DROPFILE,
                      SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE, SDL_KEYMAPCHANGED})
    SDL_EventState(type, SDL_IGNORE);
  InstallQuitSignals();
}

void Input::Close() { RestoreQuitSignals(); }

bool Input::QuitRequested() const { return quit_ || QuitSignalled() || watch_.Lost(); }

void Input::Pump() {
  lastPumpUs_ = clock_.NowUs();
  if (!screen_.Shows() || watch_.Gone()) return;
  SDL_Event event;
  while (screen_.Shows() && SDL_PollEvent(&event)) Handle(event);
}

void Input::Handle(const SDL_Event& event) {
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
        case SDL_WINDOWEVENT_RESTORED: screen_.Redraw(); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN: {
      const SDL_Keysym& key = event.key.keysym;
      const bool alt = (key.mod & KMOD_ALT) != 0;
      if (key.scancode == SDL_SCANCODE_F11 ||
          (alt && (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER))) {
        if (!event.key.repeat) screen_.ToggleFullScreen();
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

// Waits until `duration_us` has passed, a key is waiting or the end is requested,
// handling the window's events and showing a held-back picture when its time comes.
void Input::WaitFor(std::uint64_t duration_us) {
  const std::uint64_t deadline = clock_.NowUs() + duration_us;
  for (;;) {
    screen_.ShowIfDue();
    const std::uint64_t now = clock_.NowUs();
    speaker_.CloseIfIdle(now);
    if (!keys_.empty() || QuitRequested() || now >= deadline) return;
    const int x11Fd = watch_.fd();
    const bool wakesForSignals = screen_.Shows() && x11Fd >= 0 && QuitWakeFd() >= 0;
    std::uint64_t until = std::min(deadline, now + (wakesForSignals ? kLongestQuietWaitUs : kLongestWaitUs));
    if (auto due = screen_.NextShowUs()) until = std::min(until, std::max(now, *due));
    if (auto due = speaker_.NextCloseUs()) until = std::min(until, std::max(now, *due));
    const int timeout_ms = static_cast<int>((until - now + 999) / 1000);
    if (!screen_.Shows()) {
      timespec pause{0, static_cast<long>(until - now) * 1000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (x11Fd >= 0) {
      // Nothing touches the connection between this pump and the poll, so no event
      // can sit unseen in the client's queue while the poll sleeps.
      Pump();
      if (!keys_.empty() || QuitRequested()) return;
      pollfd watched[2] = {{x11Fd, POLLIN, 0}, {QuitWakeFd(), POLLIN, 0}};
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
    lastPumpUs_ = clock_.NowUs();
  }
}

std::optional<KeyEvent> Input::PeekKey() {
  const std::uint64_t now = clock_.NowUs();
  if (now - lastPumpUs_ >= kPumpIntervalUs) Pump();
  screen_.ShowIfDue();
  if (keys_.empty()) {
    if (std::uint64_t wait = pacer_.EmptyPoll(now)) WaitFor(wait);
    if (keys_.empty()) return std::nullopt;
  }
  pacer_.Reset();
  return keys_.front();
}

KeyEvent Input::TakeKey() {
  pacer_.Reset();
  Pump();
  while (keys_.empty()) {
    if (QuitRequested()) throw QuitRequest();
    WaitFor(kLongestQuietWaitUs);
  }
  KeyEvent key = keys_.front();
  keys_.pop_front();
  screen_.KeyTaken();
  return key;
}

void Input::SleepMs(std::uint32_t delay_ms) {
  pacer_.Reset();
  const std::uint64_t deadline = clock_.NowUs() + std::uint64_t{delay_ms} * 1000u;
  for (;;) {
    const std::uint64_t now = clock_.NowUs();
    if (now >= deadline || QuitRequested()) return;
    // The last stretch is spun: a nap or a yield can come back a time slice late.
    if (deadline - now <= kSpinUs) continue;
    // Nap in short steps so the window stays alive through a long note, but leave the
    // window alone near the end, where its work would make the delay late.
    if (deadline - now > 3'000) {
      if (now - lastPumpUs_ >= 20'000) Pump();
      screen_.ShowIfDue();
    }
    const std::uint64_t later = clock_.NowUs();
    if (later + kSpinUs >= deadline) continue;
    const std::uint64_t nap = std::min<std::uint64_t>(deadline - later - kSpinUs, 20'000);
    timespec pause{0, static_cast<long>(nap) * 1000};
    nanosleep(&pause, nullptr);
  }
}

LocalDateTime Input::LocalNow() {
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  if (std::uint64_t wait = pacer_.TimeRead(static_cast<std::uint64_t>(wall.tv_nsec) / 1000u)) {
    WaitFor(wait);
    clock_gettime(CLOCK_REALTIME, &wall);
  }
  return LocalDateTimeAt(wall);
}

}  // namespace platform::sdl
