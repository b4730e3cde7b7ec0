#include "platform/sdl/sdl_backend.h"

namespace platform::sdl {

// The window is not built yet; scripted runs use LOGBOOK_VIDEO=headless.
std::unique_ptr<Backend> CreateSdlBackend(const Config&, std::string& error) {
  error = "the SDL window is not built yet; use LOGBOOK_VIDEO=headless";
  return nullptr;
}

}  // namespace platform::sdl
