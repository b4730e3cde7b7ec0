/*
 * Expands a frame's palette indices into packed RGB bytes and has libpng write them, turning a
 * failure into a text that starts with the path.
 */
#include "platform/png_file.h"

#include <png.h>

#include <cstring>
#include <vector>

namespace platform {

std::string WriteFramePng(const std::string& path, const VideoFrame& frame) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame.width) * frame.height * 3);
  // Pixels missing from the frame stay black from the zero fill; surplus ones are ignored.
  for (std::size_t i = 0; i < frame.pixels.size() && i * 3 < rgb.size(); ++i) {
    const Rgb& colour = frame.palette[frame.pixels[i] & 15];
    rgb[i * 3] = colour.r;
    rgb[i * 3 + 1] = colour.g;
    rgb[i * 3 + 2] = colour.b;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(frame.width);
  image.height = static_cast<png_uint_32>(frame.height);
  image.format = PNG_FORMAT_RGB;
  // Row stride 0 means packed rows, width * 3 bytes each.
  if (png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr)) return {};
  std::string error = image.message[0] != '\0' ? image.message : "cannot write the file";
  png_image_free(&image);
  return path + ": " + error;
}

}  // namespace platform
