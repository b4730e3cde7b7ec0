#pragma once
// Pictures written as PNG files.

#include <string>

#include "platform/backend.h"

namespace platform {

// Writes the frame as an 8-bit RGB PNG, one PNG pixel per screen pixel, each palette
// index resolved through the frame's palette. Returns an empty text, or why it failed.
std::string WriteFramePng(const std::string& path, const VideoFrame& frame);

}  // namespace platform
