#pragma once
// The input's watch on the X server connection: the waits sleep on its socket, and its
// loss (the server ended, the session closed) is noticed before a call waits on it.
// The X11 headers stay in the .cpp: their macros (None, Status, ...) clash with SDL's
// and ours.

#include <SDL.h>

#include <optional>
#include <utility>

namespace platform::sdl {

class DisplayWatch {
 public:
  // Watches the connection of `window` when it is on X11; elsewhere nothing is watched.
  void Watch(SDL_Window* window);
  // The window was closed on purpose: the connection is no longer watched.
  void Forget();

  // True once the connection is known to be broken. The socket is looked at as well:
  // a server that ended shows as a hang-up there before Xlib has read from it, and a
  // call that waits for the server's answer would otherwise be the first to find out.
  bool Gone();
  // The same without looking at the socket (what the X client library has reported).
  bool Lost() const;

  // The connection's socket, -1 when none is watched or it is lost.
  int fd() const { return Lost() ? -1 : fd_; }
  // The size of the window on the X server, which can differ from what SDL believes
  // (see Screen::ToggleFullScreen); nothing when not on X11.
  std::optional<std::pair<int, int>> WindowSize() const;

 private:
  int fd_ = -1;
  void* display_ = nullptr;  // Xlib's Display
  unsigned long window_ = 0;
};

// The X client library writes to the server without guarding against SIGPIPE, so a
// write after the server ended would end the process before the pass under way is
// kept. Called before the window system starts.
void SurviveBrokenPipes();

}  // namespace platform::sdl
