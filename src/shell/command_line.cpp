/*
 * Turns raw command-line text into values the shell can use: a number that falls back to 0 on
 * malformed text, a tune slowness held within 1 to 7, and a yes-or-no test for month values.
 */
#include <algorithm>
#include <string>

#include "shell/program.h"

namespace shell {

std::int16_t ReadCommandLineNumber(std::string_view argument) {
  std::size_t at = argument.find_first_not_of(" \t");
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  // The sign comes before "$": "-$10" gives -16, while "$-10" gives 0 because "-" is no digit.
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
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) return 0;
    // The cap lies beyond both ends of the 16-bit range, so the last clamp still sees an overflow:
    // "-99999" stops at 65536 and ends as -32768.
    magnitude = std::min(magnitude * base + digit, kLimit);
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

std::int16_t TuneSlownessFor(std::int16_t number) {
  return static_cast<std::int16_t>(1 + std::clamp<std::int16_t>(number, 0, 6));
}

// Only the shape is tested, so XYZ0000 passes too. OpenStartMonth later tells the two forms apart
// by the length 4 alone.
bool IsMonthOptionValue(std::string_view value) {
  if (value.size() == 4) {
    std::string lower(value);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == "this") return true;
  }
  if (value.size() != 7) return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return letter(value[0]) && letter(value[1]) && letter(value[2]) && digit(value[3]) && digit(value[4]) &&
         digit(value[5]) && digit(value[6]);
}

}  // namespace shell
