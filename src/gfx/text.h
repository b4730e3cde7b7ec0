#pragma once
// Text in the program's own font: the one way every screen draws its words.

#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/byte_string.h"

namespace gfx {

// DrawText and CentreX look at no more than this many bytes of a text.
inline constexpr std::size_t kTextWorkCapacity = 160;
inline constexpr int kLayoutWidth = 640;

// Draws text with the first cell's top-left at (x, y) in the current colour, which it
// leaves as it found it.
void DrawText(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> text);
template <std::size_t N>
void DrawText(std::int16_t x, std::int16_t y, const ByteString<N>& text) {
  DrawText(x, y, text.view());
}

// Draws one code with its cell at (x, y), a stacked mark lifted over the upper mark or
// overhang that `previous` put there. A non-spacing mark leaves x one cell smaller.
void DrawGlyph(std::uint8_t code, std::uint8_t previous, std::int16_t& x, std::int16_t& y);

// The x at which n cells are centred on the layout width; negative past 80 cells.
constexpr std::int16_t CentreXForCount(std::int16_t n) { return static_cast<std::int16_t>((kLayoutWidth - 8 * n) / 2); }
std::int16_t CentreX(std::span<const std::uint8_t> text);
template <std::size_t N>
std::int16_t CentreX(const ByteString<N>& text) {
  return CentreX(text.view());
}

}  // namespace gfx
