#include "platform/sdl/display_watch.h"

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>

#include <atomic>
#include <type_traits>

#include "platform/quit_signals.h"

// Last: it brings the X11 headers and their macros (None, Status, ...).
#include <SDL_syswm.h>

namespace platform::sdl {
namespace {

static_assert(std::is_same_v<::Window, unsigned long>);

// Set when the X server connection breaks; Xlib's handlers know no object to tell.
std::atomic<bool> displayLost{false};

Display* AsDisplay(void* display) { return static_cast<Display*>(display); }

// Xlib's answer to a broken connection is to end the process (exit code 1), which
// would lose the pass under way. Its handlers are asked instead to note the loss and
// go back, which makes the loss the same request to end as the close button. They
// are looked up in the libX11 that SDL has already loaded, so nothing more is linked.
void WatchX11Connection(Display* display) {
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

// Caught and doing nothing: the write fails, which is the loss of the display. Caught
// rather than ignored, so that the programs started from here get it as usual.
extern "C" void OnBrokenPipe(int) {}

}  // namespace

void SurviveBrokenPipes() {
  struct sigaction survive {};
  survive.sa_handler = OnBrokenPipe;
  survive.sa_flags = SA_RESTART;
  sigemptyset(&survive.sa_mask);
  sigaction(SIGPIPE, &survive, nullptr);
}

void DisplayWatch::Watch(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  fd_ = ConnectionNumber(info.info.x11.display);
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
  WatchX11Connection(info.info.x11.display);
}

void DisplayWatch::Forget() {
  fd_ = -1;
  display_ = nullptr;
  window_ = 0;
}

bool DisplayWatch::Gone() {
  if (!displayLost.load() && fd_ >= 0) {
    pollfd connection{fd_, POLLRDHUP, 0};
    if (poll(&connection, 1, 0) > 0 && (connection.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) != 0)
      displayLost.store(true);
  }
  // From here on the connection is not touched again.
  if (displayLost.load()) Forget();
  return displayLost.load();
}

bool DisplayWatch::Lost() const { return displayLost.load(); }

std::optional<std::pair<int, int>> DisplayWatch::WindowSize() const {
  if (Lost() || !display_ || !window_) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(AsDisplay(display_), window_, &attributes) == 0) return std::nullopt;
  return std::pair(attributes.width, attributes.height);
}

}  // namespace platform::sdl
