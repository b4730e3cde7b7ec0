#pragma once
// The log book's icon on its window (_NET_WM_ICON on X11), so that task bars and window
// switchers show it rather than a generic one.

struct SDL_Window;

namespace platform::sdl {

// The name the icon is found under among the data files.
inline constexpr char kWindowIconFile[] = "logbook.png";

// Sets the icon from that PNG; a window without it is only plainer, so a missing or
// unreadable file leaves the window as it is and returns false.
bool SetWindowIcon(SDL_Window* window);

}  // namespace platform::sdl
