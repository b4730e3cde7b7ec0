/*
 * Logs events with wall-clock microseconds; no path or a failed open leaves `file_` null and
 * logging off.
 */
#include "platform/sdl/trace.h"

#include "platform/sdl/steady_clock.h"

namespace platform::sdl {

Trace::Trace(const std::optional<std::string>& path) {
  if (path && !path->empty()) file_ = std::fopen(path->c_str(), "w");
}

Trace::~Trace() {
  if (file_) std::fclose(file_);
}

void Trace::Log(const char* what, const char* detail) {
  if (!file_) return;
  // `detail` follows the number directly, so it must bring its own leading space.
  std::fprintf(file_, "%s %llu%s\n", what, static_cast<unsigned long long>(ClockUs(CLOCK_REALTIME)), detail);
  std::fflush(file_);
}

}  // namespace platform::sdl
