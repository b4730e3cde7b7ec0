#pragma once
// Glyphs as small pictures: each glyph of the font is written in its block's source as
// rows of '#' (pixel) and '.' (none) and turned into a bitmap at compile time. A
// picture is placed by a frame relative to the cell origin that DrawText passes: the
// frame says which cell column and row its first character stands for.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "gfx/charset.h"

namespace glyphs {

inline constexpr int kMaxRows = 17;
inline constexpr int kMaxColumns = 16;

// Where a block's pictures sit in the cell, and how big they are.
struct Frame {
  int left = 0;  // cell column of the picture's first column
  int top = 0;   // cell row of the picture's first row
  int width = 8;
  int height = 1;
};

struct Glyph {
  std::uint8_t code = 0;
  std::int8_t left = 0;
  std::int8_t top = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::array<std::uint16_t, kMaxRows> rows{};  // bit c: the pixel in frame column c

  constexpr bool At(int column, int row) const { return (rows[row] >> column) & 1u; }
};

namespace detail {
// Reached only at compile time, where calling it stops the build at the faulty picture.
inline void PictureIsMalformed() {}
}  // namespace detail

// The glyph of `character` (a character the code holds) drawn as `picture`.
consteval Glyph Draw(char32_t character, Frame frame, std::initializer_list<std::string_view> picture) {
  auto code = gfx::CodeForUnicode(character);
  if (!code || !gfx::HasGlyph(*code)) detail::PictureIsMalformed();
  if (frame.height > kMaxRows || frame.width > kMaxColumns) detail::PictureIsMalformed();
  if (static_cast<int>(picture.size()) != frame.height) detail::PictureIsMalformed();
  Glyph glyph;
  glyph.code = *code;
  glyph.left = static_cast<std::int8_t>(frame.left);
  glyph.top = static_cast<std::int8_t>(frame.top);
  glyph.width = static_cast<std::uint8_t>(frame.width);
  glyph.height = static_cast<std::uint8_t>(frame.height);
  int row = 0;
  for (std::string_view line : picture) {
    if (static_cast<int>(line.size()) != frame.width) detail::PictureIsMalformed();
    for (int c = 0; c < frame.width; ++c) {
      if (line[c] == '#') {
        glyph.rows[row] |= static_cast<std::uint16_t>(1u << c);
      } else if (line[c] != '.') {
        detail::PictureIsMalformed();
      }
    }
    ++row;
  }
  return glyph;
}

// The three script blocks.
std::span<const Glyph> AsciiGlyphs();
std::span<const Glyph> LatinAccentGlyphs();
std::span<const Glyph> ThaiGlyphs();

// The glyph of a code, or none for a code without one.
const Glyph* GlyphOf(std::uint8_t code);

// The pixel primitives every glyph and a few screens draw with, in the current colour.
void PlotPixel(std::int16_t x, std::int16_t y);
void HRun(std::int16_t x1, std::int16_t x2, std::int16_t y);
void VRun(std::int16_t x, std::int16_t y1, std::int16_t y2);

// The glyph routine of a code with its cell at (x, y). A non-spacing mark first moves x
// back one cell and draws there, leaving x moved; codes without a glyph draw nothing.
void DrawCode(std::uint8_t code, std::int16_t& x, std::int16_t y);

}  // namespace glyphs
