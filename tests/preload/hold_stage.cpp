// Preloaded into the log book by the window's tests to hold it at a moment of its
// start-up that otherwise lasts a few milliseconds, so that a test can act just then:
//   LOGBOOK_TEST_HOLD=picture  at the first picture sent to the window, before it is sent;
//   LOGBOOK_TEST_HOLD=title    as the title picture is read (its file's second opening;
//                              the first is the size check).
// There it creates the file LOGBOOK_TEST_HOLD_FILE and waits until the test removes it
// (at most 20 s), then carries on.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Holds(const char* stage) {
  const char* asked = getenv("LOGBOOK_TEST_HOLD");
  return asked != nullptr && strcmp(asked, stage) == 0;
}

void Hold() {
  static bool held = false;
  const char* file = getenv("LOGBOOK_TEST_HOLD_FILE");
  if (held || file == nullptr || *file == '\0') return;
  held = true;
  const int saved = errno;
  static const auto realOpen = Next<int (*)(const char*, int, ...)>("open");
  const int marker = realOpen(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (marker >= 0) close(marker);
  for (int i = 0; i < 20'000 && access(file, F_OK) == 0; ++i) {
    timespec step{0, 1'000'000};
    nanosleep(&step, nullptr);
  }
  errno = saved;
}

void HoldAtTitle(const char* path) {
  static int openings = 0;
  const size_t length = strlen(path);
  const char* name = "TITLE6.FIG";
  if (!Holds("title") || length < strlen(name) || strcmp(path + length - strlen(name), name) != 0) return;
  if (++openings == 2) Hold();
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static const auto real = Next<int (*)(const char*, int, ...)>("open");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  HoldAtTitle(path);
  return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto real = Next<int (*)(const char*, int, ...)>("open64");
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  HoldAtTitle(path);
  return real(path, flags, mode);
}

struct SDL_Window;
struct SDL_Rect;

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto real = Next<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  if (Holds("picture")) Hold();
  return real(window);
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real = Next<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  if (Holds("picture")) Hold();
  return real(window, rects, count);
}
