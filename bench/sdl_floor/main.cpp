// The floor the window's costs are measured against: the least SDL2 program that opens
// the same window (640 x 350 at scale 2, unaccelerated window surface), shows one
// picture and sleeps in SDL_WaitEvent until the window is closed or Esc is pressed.
// LOGBOOK_TRACE_PRESENT=PATH logs "present WALL_US" for the picture, as the window does.
// scripts/bench-sdl.sh builds it against SDL2 alone, so it carries none of our libraries.
#include <SDL.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

int main() {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("sdl-floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 700, SDL_WINDOW_RESIZABLE);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "%s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 170));
  SDL_Rect bar{400, 120, 482, 62};
  SDL_FillRect(surface, &bar, SDL_MapRGB(surface->format, 255, 255, 85));
  SDL_UpdateWindowSurface(window);
  if (const char* path = std::getenv("LOGBOOK_TRACE_PRESENT")) {
    if (std::FILE* trace = std::fopen(path, "w")) {
      timespec now{};
      clock_gettime(CLOCK_REALTIME, &now);
      std::fprintf(trace, "present %lld\n", static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
      std::fclose(trace);
    }
  }
  SDL_Event event;
  while (SDL_WaitEvent(&event)) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_KEYDOWN && event.key.keysym.scancode == SDL_SCANCODE_ESCAPE) break;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) SDL_UpdateWindowSurface(window);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
