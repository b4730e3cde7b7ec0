#pragma once
// Writes small RGB pictures as PNG files for the tests of the picture tools.

#include <png.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct RgbaPicture {
  int width = 0;
  int height = 0;
  std::vector<std::array<std::uint8_t, 4>> pixels;  // row by row

  RgbaPicture(int w, int h, std::array<std::uint8_t, 4> fill)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}
  std::array<std::uint8_t, 4>& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

inline bool WritePng(const std::string& path, const RgbaPicture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}

}  // namespace testing_support
