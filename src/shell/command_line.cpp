#include <algorithm>

#include "shell/program.h"

namespace shell {

std::int16_t ReadCommandLineNumber(std::string_view argument) {
  std::size_t at = argument.find_first_not_of(" \t");
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (argument[at] == '+' || argument[at] == '-') negative = argument[at++] == '-';
  int base = 10;
  if (at < argument.size() && argument[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == argument.size()) return 0;
  // Saturate instead of wrapping, so a huge number stays huge.
  constexpr std::int64_t kLimit = 1 << 16;
  std::int64_t magnitude = 0;
  for (; at < argument.size(); ++at) {
    char c = argument[at];
    int digit = c >= '0' && c <= '9' ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) return 0;
    magnitude = std::min(magnitude * base + digit, kLimit);
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

std::int16_t TuneSlownessFor(std::int16_t number) {
  return static_cast<std::int16_t>(1 + std::clamp<std::int16_t>(number, 0, 6));
}

}  // namespace shell
