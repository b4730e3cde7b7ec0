#include "platform/console.h"

#include <cstdio>

namespace platform {

void WriteStdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WriteStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// Graphics mode replaces the whole screen here, so there is no text screen to clear.
void ClearTextScreen() {}

}  // namespace platform
