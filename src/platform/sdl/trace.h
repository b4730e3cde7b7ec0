#pragma once
// LOGBOOK_TRACE_PRESENT=PATH: one line per key the keyboard delivers,
// "key WALL_US ASCII SCAN", and per picture shown, "present WALL_US", for measuring
// latency and start-up and for checking keys end to end.

#include <cstdio>
#include <optional>
#include <string>

namespace platform::sdl {

class Trace {
 public:
  // No path: nothing is traced.
  explicit Trace(const std::optional<std::string>& path);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void Log(const char* what, const char* detail = "");

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace platform::sdl
