/*
 * Builds the toolkit's frames, buttons, panels and title bar from graph lines, bars and polygons,
 * with DrawText for the labels. Corners are inclusive. BevelButton, KeyButton and LayeredPanel
 * take another path on a monochrome display, using outlines in place of their colour arguments.
 * The helpers share the library's current colour and fill style, and several leave them changed,
 * so the order of colour calls matters.
 */
#include "gfx/widgets.h"

#include <array>
#include <string>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/texts.h"

namespace gfx {
namespace {

// Two rectangles four pixels apart, with their corners joined by diagonals.
void Outline(int x1, int y1, int x2, int y2) {
  graph::Rectangle(x1, y1, x2, y2);
  graph::Rectangle(x1 + 4, y1 + 4, x2 - 4, y2 - 4);
  graph::Line(x1, y1, x1 + 4, y1 + 4);
  graph::Line(x2 - 4, y1 + 4, x2, y1);
  graph::Line(x2 - 4, y2 - 4, x2, y2);
  graph::Line(x1 + 4, y2 - 4, x1, y2);
}

// FillPoly also draws the border, in the current drawing colour rather than in colour, so callers
// set that first.
void FilledRect(int xa, int ya, int xb, int yb, int colour) {
  graph::SetFillStyle(graph::kSolidFill, colour);
  std::array<graph::Point, 4> points = {{{static_cast<std::int16_t>(xa), static_cast<std::int16_t>(ya)},
                                         {static_cast<std::int16_t>(xb), static_cast<std::int16_t>(ya)},
                                         {static_cast<std::int16_t>(xb), static_cast<std::int16_t>(yb)},
                                         {static_cast<std::int16_t>(xa), static_cast<std::int16_t>(yb)}}};
  graph::FillPoly(points);
}

graph::Point P(int x, int y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }

}  // namespace

void HLine(int x1, int x2, int y) { graph::Line(x1, y, x2, y); }

void Frame(int x1, int y1, int x2, int y2) { graph::Rectangle(x1, y1, x2, y2); }

void DoubleFrame(int x1, int y1, int x2, int y2) {
  graph::Rectangle(x1, y1, x2, y2);
  graph::Rectangle(x1 + 3, y1 + 2, x2 - 3, y2 - 2);
}

// Takes its fill from the current colour and leaves the fill style set to it. The insets leave a
// gap inside the border, two pixels wide at the sides and one at top and bottom.
void FilledPanel(int x1, int y1, int x2, int y2) {
  graph::Rectangle(x1, y1, x2, y2);
  graph::SetFillStyle(graph::kSolidFill, graph::GetColor());
  graph::Bar(x1 + 3, y1 + 2, x2 - 3, y2 - 2);
}

// Clears two pixels beyond the frame on every side, and leaves the fill style solid in colour 1.
void ClearedFrame(int x1, int y1, int x2, int y2) {
  graph::SetFillStyle(graph::kSolidFill, 0);
  graph::Bar(x1 - 2, y1 - 2, x2 + 2, y2 + 2);
  DoubleFrame(x1, y1, x2, y2);
  graph::SetFillStyle(graph::kSolidFill, 1);
}

// The caller passes the label's width in cells because its byte count can be larger: a non-spacing
// mark takes a byte but no cell.
void FramedButton(int cells, int x1, int y1, int x2, int y2, TextBytes label) {
  int kept = graph::GetColor();
  graph::SetColor(15);
  Outline(x1, y1, x2, y2);
  DrawText(x1 + HalfRounded(x2 - x1 - 8 * cells), y1 + 3, label);
  graph::SetColor(kept);
}

void KeyButton(int x1, int y1, int x2, int y2, TextBytes label, int labelColour, int edgeColour) {
  if (MonoDisplay()) {
    // The monochrome form assumes a label of five cells and ignores both colours.
    FramedButton(5, x1, y1 - 1, x2, y2 - 5, label);
    return;
  }
  BevelButton(x1, y1, x2, y2, 7, 15, 8);
  // A negative edgeColour means no extra edge.
  if (edgeColour >= 0) {
    SetDrawColor(static_cast<std::uint8_t>(edgeColour));
    Frame(x1, y1, x2, y2);
  }
  SetDrawColor(static_cast<std::uint8_t>(labelColour));
  DrawText(static_cast<std::int16_t>(x1 + 5), static_cast<std::int16_t>(y1 + 4), label);
}

void BevelButton(int x1, int y1, int x2, int y2, int face, int light, int shade) {
  if (MonoDisplay()) {
    graph::SetColor(15);
    Outline(x1, y1, x2, y2);
    return;
  }
  SetColorBlack();
  FilledRect(x1, y1, x2, y2, face);
  graph::SetFillStyle(graph::kSolidFill, light);
  // An L-shaped band two pixels wide along the top and left; the next polygon mirrors it along the
  // bottom and right, and the two meet on the corner diagonals.
  std::array<graph::Point, 6> top = {P(x1, y1),         P(x2, y1),         P(x2 - 2, y1 + 2),
                                     P(x1 + 2, y1 + 2), P(x1 + 2, y2 - 2), P(x1, y2)};
  graph::FillPoly(top);
  graph::SetFillStyle(graph::kSolidFill, shade);
  std::array<graph::Point, 6> bottom = {P(x1, y2),         P(x1 + 2, y2 - 2), P(x2 - 2, y2 - 2),
                                        P(x2 - 2, y1 + 2), P(x2, y1),         P(x2, y2)};
  graph::FillPoly(bottom);
}

// Paints from the outside in. Each rectangle covers the middle of the one before, so only a ring
// of every earlier colour stays visible.
void LayeredPanel(int x1, int y1, int x2, int y2, int c1, int c2, int c3, int c4) {
  if (MonoDisplay()) {
    ClearedFrame(x1, y1, x2, y2);
    graph::Rectangle(x1 + 1, y1 + 1, x2 - 1, y2 - 1);
    graph::Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2);
    graph::Rectangle(x1 + 8, y1 + 5, x2 - 8, y2 - 5);
    graph::Rectangle(x1 + 9, y1 + 5, x2 - 9, y2 - 5);
    graph::Rectangle(x1 + 10, y1 + 6, x2 - 10, y2 - 6);
    return;
  }
  SetColorBlack();
  FilledRect(x1, y1, x2, y2, c1);
  FilledRect(x1 + 3, y1 + 2, x2 - 3, y2 - 2, c2);
  FilledRect(x1 + 7, y1 + 5, x2 - 7, y2 - 5, c1);
  FilledRect(x1 + 10, y1 + 7, x2 - 10, y2 - 7, c3);
  FilledRect(x1 + 11, y1 + 8, x2 - 11, y2 - 8, c4);
}

void MessageBox(int cells, int x1, int y1, int x2, int y2, TextBytes text) {
  int kept = graph::GetColor();
  SetDrawColor(static_cast<std::uint8_t>(kept));
  FilledPanel(x1, y1, x2, y2);
  // Must follow FilledPanel, which fills with the current colour; the text would otherwise vanish
  // into the panel.
  SetColorBlack();
  // Centres on the 640-pixel layout, not on the box: 20 cells start at x = 240.
  DrawText(CentreXForCount(cells), y1 + 11, text);
  SetDrawColor(static_cast<std::uint8_t>(kept));
}

void ClearWorkArea() {
  ClearView();
  // Row 347 is the last of the 348-row monochrome screen and also fits the 350-row one.
  DoubleFrame(0, 0, 639, 347);
}

void TitleBar(TextBytes title, TextBytes fileName, int number) {
  FilledPanel(4, 2, 635, 34);
  SetColorBlack();
  DrawText(14, 14, title);
  ByteString<255> line(kFileLabel.view());
  // The label and name are joined first so that they are centred as one text.
  line.Append(fileName);
  DrawText(CentreX(line.view()), 14, line.view());
  // The number counts from zero and is shown from one, so 0 appears as 1; a negative number leaves
  // the field out.
  if (number >= 0) {
    ByteString<255> numbered(kNumberLabel.view());
    numbered.Append(AsciiBytes(std::to_string(number + 1)));
    DrawText(570, 14, numbered.view());
  }
  SetColorWhite();
}

}  // namespace gfx
