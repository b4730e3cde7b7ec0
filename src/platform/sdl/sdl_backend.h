#pragma once
// The real window: SDL2 video, keyboard and audio.

#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/config.h"

namespace platform::sdl {

// Opens the window; on failure returns null and says why in `error`.
std::unique_ptr<Backend> CreateSdlBackend(const Config& config, std::string& error);

}  // namespace platform::sdl
