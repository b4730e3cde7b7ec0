/*
 * Finds the bitmap of a byte code and draws it with the graph layer's pens in the current colour.
 * The three glyph blocks are merged into one table of 256 pointers on the first lookup, and
 * DrawCode then scans the bitmap it finds there.
 */
#include <array>

#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "platform/machine.h"

namespace glyphs {

namespace {

// Keeps pointers into the blocks, so their glyphs must outlive the table. If two blocks held the
// same code, the later one would win.
std::array<const Glyph*, 256> MakeIndex() {
  std::array<const Glyph*, 256> index{};
  for (auto block : {AsciiGlyphs(), LatinAccentGlyphs(), ThaiGlyphs()})
    for (const Glyph& glyph : block) index[glyph.code] = &glyph;
  return index;
}

}  // namespace

const Glyph* GlyphOf(std::uint8_t code) {
  static const std::array<const Glyph*, 256> index = MakeIndex();
  return index[code];
}

void PlotPixel(std::int16_t x, std::int16_t y) { graph::PutPixel(x, y, graph::GetColor()); }

void HRun(std::int16_t x1, std::int16_t x2, std::int16_t y) {
  graph::PixelPen pen(graph::GetColor());
  for (int x = x1; x <= x2; ++x) pen.Put(x, y);
}

void VRun(std::int16_t x, std::int16_t y1, std::int16_t y2) {
  graph::PixelPen pen(graph::GetColor());
  for (int y = y1; y <= y2; ++y) pen.Put(x, y);
}

void DrawCode(std::uint8_t code, std::int16_t& x, std::int16_t y) {
  const Glyph* glyph = GlyphOf(code);
  if (glyph == nullptr) return;
  // Comes before the drawText test, so the caller's x moves back even when nothing is drawn.
  if (gfx::IsNonSpacingMark(code)) x = static_cast<std::int16_t>(x - gfx::kCellWidth);
  // A screen drawn without its text shows which of its lines the text would touch.
  if (platform::HasMachine() && !platform::CurrentMachine().config().drawText) return;
  graph::PixelPen pen(graph::GetColor());
  for (int r = 0; r < glyph->height; ++r)
    for (int c = 0; c < glyph->width; ++c)
      if (glyph->At(c, r)) pen.Put(x + glyph->left + c, y + glyph->top + r);
}

}  // namespace glyphs
