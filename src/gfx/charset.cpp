/*
 * Turns text in the program's code into UTF-8 byte by byte, through the table lookup
 * UnicodeForCode.
 */
#include "gfx/charset.h"

namespace gfx {

namespace {

// Three bytes suffice because the code table holds nothing past U+FFFF.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

std::string DecodeToUtf8(std::span<const std::uint8_t> text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint8_t code = text[i];
    // Undoes the swap made by EncodeUtf8: 207, 225 comes out as U+0E49, U+0E33, and i skips the
    // mark already written.
    if (code == kOverhangBase && i + 1 < text.size() && IsStackedMark(text[i + 1])) {
      AppendUtf8(out, *UnicodeForCode(text[i + 1]));
      AppendUtf8(out, *UnicodeForCode(code));
      ++i;
      continue;
    }
    AppendUtf8(out, UnicodeForCode(code).value_or(U'\uFFFD'));
  }
  return out;
}

}  // namespace gfx
