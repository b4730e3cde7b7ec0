#pragma once
// The furniture every screen is built from: frames, panels, 3-D buttons, the work
// area, the title bar and the message box, each with its monochrome form.

#include <cstdint>
#include <span>

#include "gfx/rect.h"

namespace gfx {

using TextBytes = std::span<const std::uint8_t>;

// The regions the screens share.
inline constexpr Rect kWorkAreaFrame{0, 0, 639, 347};
inline constexpr Rect kTitleBarArea{4, 2, 635, 34};
// Along the bottom edge: the hints and notices of the menu, the log screens and the
// printer test.
inline constexpr Rect kHintBar{4, 315, 635, 345};
// The message boxes in the middle: the exit question and the notice of no open month;
// the Enter line of the disk-space notice.
inline constexpr Rect kMiddleBox{180, 120, 460, 150};
inline constexpr Rect kLowerMiddleBox{130, 240, 510, 270};

void HLine(int x1, int x2, int y);
void Frame(Rect r);
void DoubleFrame(Rect r);
// Outline and an inset bar in the current colour; the band between them is left alone.
void FilledPanel(Rect r);
void ClearedFrame(Rect r);
// The monochrome button outline with a label of `cells` cells centred in it.
void FramedButton(int cells, Rect r, TextBytes label);
void BevelButton(Rect r, int face, int light, int shade);
// The Enter or Esc button of a box: on colour screens the bevelled face r, edged in
// `edgeColour` when it is not -1, its label at (x1 + 5, y1 + 4) in `labelColour`; on
// Hercules the framed outline from y1 - 1 to y2 - 5 with the label centred in it.
void KeyButton(Rect r, TextBytes label, int labelColour = 0, int edgeColour = -1);
void LayeredPanel(Rect r, int c1, int c2, int c3, int c4);
// A panel in the current colour with a text of `cells` cells centred on the screen.
void MessageBox(int cells, Rect r, TextBytes text);
void ClearWorkArea();
// The bar at the top of a log screen: title, open file, and number + 1 when number >= 0.
void TitleBar(TextBytes title, TextBytes fileName, int number);

// Half-away-from-zero division by two, for centring a label in a button.
constexpr int HalfRounded(int difference) { return difference >= 0 ? (difference + 1) / 2 : -((-difference + 1) / 2); }

}  // namespace gfx
