#include "gfx/text.h"

#include <algorithm>

#include "gfx/charset.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"

namespace gfx {

namespace {

constexpr std::int16_t kLift = 5;

std::span<const std::uint8_t> WorkCopy(std::span<const std::uint8_t> text) {
  return text.first(std::min(text.size(), kTextWorkCapacity));
}

// Lifts a stacked mark over the upper mark before it, or over the ring of SARA AM,
// which stands one cell further left; puts the pen back where an unlifted mark leaves it.
void MarkLift(std::uint8_t code, std::uint8_t previous, std::int16_t& x, std::int16_t& y) {
  bool shifted = previous == kOverhangBase;
  bool lifted = shifted || IsUpperMark(previous);
  if (lifted) y = static_cast<std::int16_t>(y - kLift);
  if (shifted) x = static_cast<std::int16_t>(x - kCellWidth);
  glyphs::DrawCode(code, x, y);
  if (lifted) y = static_cast<std::int16_t>(y + kLift);
  if (shifted) x = static_cast<std::int16_t>(x + kCellWidth);
}

}  // namespace

void DrawGlyph(std::uint8_t code, std::uint8_t previous, std::int16_t& x, std::int16_t& y) {
  if (IsStackedMark(code)) {
    MarkLift(code, previous, x, y);
  } else {
    glyphs::DrawCode(code, x, y);
  }
}

void DrawText(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> text) {
  const int colour = graph::GetColor();
  std::uint8_t previous = ' ';
  for (std::uint8_t code : WorkCopy(text)) {
    graph::SetColor(colour);
    if (IsSkippedCode(code)) continue;
    if (code == '~') code = '.';
    DrawGlyph(code, previous, x, y);
    x = static_cast<std::int16_t>(x + kCellWidth);
    previous = code;
  }
}

std::int16_t CentreX(std::span<const std::uint8_t> text) {
  return CentreXForCount(static_cast<std::int16_t>(CountedCells(WorkCopy(text))));
}

}  // namespace gfx
