/*
 * Reads the icon PNG through libpng's simplified API into an RGBA buffer, wraps that buffer in an
 * SDL surface and hands it to the window. Each failure checked here returns before the window is
 * touched.
 */
#include "platform/sdl/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "platform/data_files.h"

namespace platform::sdl {

bool SetWindowIcon(SDL_Window* window) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, FindDataFile(kWindowIconFile).c_str())) return false;
  // An icon is small; anything larger is no icon of ours.
  if (image.width == 0 || image.width > 256 || image.height == 0 || image.height > 256) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return false;
  // The surface borrows the buffer instead of copying it, so pixels must outlive it.
  // SDL_SetWindowIcon keeps its own copy, which lets both go afterwards.
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height),
                                         32, static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_RGBA32);
  if (!surface) return false;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
  return true;
}

}  // namespace platform::sdl
