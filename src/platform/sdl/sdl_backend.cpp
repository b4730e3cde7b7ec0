#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include "platform/quit_signals.h"
#include "platform/sdl/display_watch.h"
#include "platform/sdl/input.h"
#include "platform/sdl/screen.h"
#include "platform/sdl/speaker.h"
#include "platform/sdl/steady_clock.h"
#include "platform/sdl/trace.h"

namespace platform::sdl {
namespace {

// The window in three parts, each with its own share of SDL: the screen, the input and
// the speaker. The backend passes each call on to its part.
class SdlBackend final : public Backend {
 public:
  explicit SdlBackend(const Config& config)
      : trace_(config.tracePresentPath),
        screen_(config, clock_, watch_, trace_),
        speaker_(clock_),
        input_(clock_, watch_, screen_, speaker_, trace_) {}

  ~SdlBackend() override {
    speaker_.Close();
    screen_.Close();
    // A connection that broke is left as it is: closing it would only talk to nobody.
    if (!watch_.Gone()) SDL_Quit();
    input_.Close();
  }

  bool Open(std::string& error) {
    if (!screen_.Open(error)) return false;
    input_.Open();
    return true;
  }

  std::optional<KeyEvent> PeekKey() override { return input_.PeekKey(); }
  KeyEvent TakeKey() override { return input_.TakeKey(); }
  void Present(const VideoFrame& frame) override { screen_.Present(frame); }
  void ShowNow() override { screen_.ShowNow(); }
  // The display closes only on the way out, so the bounded last step starts here, when
  // the run has nothing left to write.
  void CloseDisplay() override {
    BeginLastStep();
    screen_.CloseDisplay();
  }
  void SleepMs(std::uint32_t delay_ms) override { input_.SleepMs(delay_ms); }
  std::uint64_t NowUs() override { return clock_.NowUs(); }
  LocalDateTime LocalNow() override { return input_.LocalNow(); }
  void ToneOn(std::uint32_t frequencyHz) override { speaker_.ToneOn(frequencyHz); }
  void ToneOff() override { speaker_.ToneOff(); }
  bool QuitRequested() override { return input_.QuitRequested(); }

 private:
  SteadyClock clock_;
  DisplayWatch watch_;
  Trace trace_;
  Screen screen_;
  Speaker speaker_;
  Input input_;
};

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
