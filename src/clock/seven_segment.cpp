/*
 * Turns text into pixels in three steps: each character gets a cell by its index, a digit is
 * looked up as a list of strokes, and each stroke as a few straight runs. Everything is drawn in
 * the colour current at the call, and nothing is cleared first. Drawing the same text again at the
 * same place in the background colour therefore erases it, which is what the running clock relies
 * on.
 */
#include <array>
#include <initializer_list>

#include "clock/clock.h"
#include "gfx/graph/graph.h"

namespace clockdisplay {
namespace {

// One inclusive run of a stroke, relative to the cell origin.
struct Run {
  bool horizontal = false;
  int at = 0;  // the row of a horizontal run, the column of a vertical one
  int from = 0;
  int to = 0;
};

constexpr Run H(int row, int from, int to) { return {true, row, from, to}; }
constexpr Run V(int column, int from, int to) { return {false, column, from, to}; }

// Only the first count runs are real. A two-run stroke leaves the third at its defaults, which
// would plot a stray pixel at the cell's corner if it were drawn.
struct StrokeShape {
  std::size_t count = 0;
  std::array<Run, 3> runs{};
};

// Tapered bars: no two strokes share a pixel.
constexpr std::array<StrokeShape, 7> kStrokeShapes{{
    {2, {H(0, 2, 9), H(1, 3, 8)}},
    {3, {V(9, 2, 5), V(10, 1, 6), V(11, 0, 7)}},
    {3, {V(9, 11, 14), V(10, 10, 15), V(11, 9, 16)}},
    {2, {H(15, 3, 8), H(16, 2, 9)}},
    {3, {V(0, 9, 16), V(1, 10, 15), V(2, 11, 14)}},
    {3, {V(0, 0, 7), V(1, 1, 6), V(2, 2, 5)}},
    {3, {H(7, 2, 9), H(8, 1, 10), H(9, 2, 9)}},
}};

using S = Stroke;
// Indexed by the digit's value. The order within a list doesn't change the finished digit, as
// strokes never overlap.
const std::array<std::initializer_list<Stroke>, 10> kDigitStrokes{{
    {S::A, S::B, S::C, S::D, S::E, S::F},
    {S::B, S::C},
    {S::A, S::B, S::G, S::E, S::D},
    {S::A, S::B, S::G, S::C, S::D},
    {S::F, S::G, S::B, S::C},
    {S::A, S::F, S::G, S::C, S::D},
    {S::A, S::F, S::E, S::D, S::C, S::G},
    {S::A, S::B, S::C},
    {S::A, S::B, S::C, S::D, S::E, S::F, S::G},
    {S::A, S::B, S::C, S::D, S::F, S::G},
}};

void PlotPixel(int x, int y) { graph::PutPixel(x, y, graph::GetColor()); }
void HLine(int x1, int x2, int y) { graph::Line(x1, y, x2, y); }
void VRun(int x, int y1, int y2) {
  for (int y = y1; y <= y2; ++y) PlotPixel(x, y);
}

void DrawColon(int x, int y) {
  // Two diamonds, 1, 3, 5, 3 and 1 pixels wide around column 6, fill rows 2 to 6 and 10 to 14.
  for (int top : {2, 10}) {
    PlotPixel(x + 6, y + top);
    HLine(x + 5, x + 7, y + top + 1);
    HLine(x + 4, x + 8, y + top + 2);
    HLine(x + 5, x + 7, y + top + 3);
    PlotPixel(x + 6, y + top + 4);
  }
}

}  // namespace

void DrawSegmentStroke(Stroke stroke, int x, int y) {
  // The enum's value is the table index, so both must keep the same order.
  const StrokeShape& shape = kStrokeShapes[static_cast<std::size_t>(stroke)];
  for (const Run& run : std::span(shape.runs).first(shape.count)) {
    if (run.horizontal)
      HLine(x + run.from, x + run.to, y + run.at);
    else
      VRun(x + run.at, y + run.from, y + run.to);
  }
}

void DrawClockChar(std::uint8_t ch, int x, int y) {
  if (ch >= '0' && ch <= '9') {
    for (Stroke stroke : kDigitStrokes[ch - '0']) DrawSegmentStroke(stroke, x, y);
  } else if (ch == ':') {
    DrawColon(x, y);
  }
}

void DrawClockText(int x, int y, std::span<const std::uint8_t> text) {
  if (text.size() > 160) text = text.first(160);
  // The position comes from the index, so a byte that draws nothing still leaves its gap: in "1 2"
  // the 2 starts at x + 32.
  for (std::size_t i = 0; i < text.size(); ++i) DrawClockChar(text[i], x + kCellPitch * static_cast<int>(i), y);
}

}  // namespace clockdisplay
