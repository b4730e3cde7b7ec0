#pragma once
// The furniture every screen is built from: frames, panels, 3-D buttons, the work
// area, the title bar and the message box, each with its monochrome form.

#include <cstdint>
#include <span>

namespace gfx {

using TextBytes = std::span<const std::uint8_t>;

void HLine(int x1, int x2, int y);
void Frame(int x1, int y1, int x2, int y2);
void DoubleFrame(int x1, int y1, int x2, int y2);
// Outline and an inset bar in the current colour; the band between them is left alone.
void FilledPanel(int x1, int y1, int x2, int y2);
void ClearedFrame(int x1, int y1, int x2, int y2);
// The monochrome button outline with a label of `cells` cells centred in it.
void FramedButton(int cells, int x1, int y1, int x2, int y2, TextBytes label);
void BevelButton(int x1, int y1, int x2, int y2, int face, int light, int shade);
// The Enter or Esc button of a box: on colour screens the bevelled face (x1, y1)-(x2, y2),
// edged in `edgeColour` when it is not -1, its label at (x1 + 5, y1 + 4) in `labelColour`;
// on Hercules the framed outline from y1 - 1 to y2 - 5 with the label centred in it.
void KeyButton(int x1, int y1, int x2, int y2, TextBytes label, int labelColour = 0, int edgeColour = -1);
void LayeredPanel(int x1, int y1, int x2, int y2, int c1, int c2, int c3, int c4);
// A panel in the current colour with a text of `cells` cells centred on the screen.
void MessageBox(int cells, int x1, int y1, int x2, int y2, TextBytes text);
void ClearWorkArea();
// The bar at the top of a log screen: title, open file, and number + 1 when number >= 0.
void TitleBar(TextBytes title, TextBytes fileName, int number);

// Half-away-from-zero division by two, for centring a label in a button.
constexpr int HalfRounded(int difference) { return difference >= 0 ? (difference + 1) / 2 : -((-difference + 1) / 2); }

}  // namespace gfx
