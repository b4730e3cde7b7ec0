/*
 * Builds boxes, buttons and bars out of the lines, bars and polygons of graph, and puts labels on
 * them with DrawText. BevelButton, KeyButton and LayeredPanel ask MonoDisplay first and draw
 * nested outlines in place of coloured faces when it holds. The plain frames and panels take no
 * colour argument, so the caller sets the colour before the call. Shapes overlap and the later one
 * covers the earlier, which makes the order of the drawing calls part of the result.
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

// Two rectangles four pixels apart, their corners joined by diagonals, which suggests a raised
// edge without a second colour.
void Outline(Rect r) {
  const auto [x1, y1, x2, y2] = r;
  graph::Rectangle(x1, y1, x2, y2);
  graph::Rectangle(x1 + 4, y1 + 4, x2 - 4, y2 - 4);
  graph::Line(x1, y1, x1 + 4, y1 + 4);
  graph::Line(x2 - 4, y1 + 4, x2, y1);
  graph::Line(x2 - 4, y2 - 4, x2, y2);
  graph::Line(x1 + 4, y2 - 4, x1, y2);
}

void FilledRect(Rect r, int colour) {
  const auto [xa, ya, xb, yb] = r;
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

void Frame(Rect r) { graph::Rectangle(r.x1, r.y1, r.x2, r.y2); }

// The inner frame stands 3 columns and 2 rows inside the outer one.
void DoubleFrame(Rect r) {
  Frame(r);
  Frame(r.Inset(3, 2));
}

void FilledPanel(Rect r) {
  Frame(r);
  graph::SetFillStyle(graph::kSolidFill, graph::GetColor());
  const Rect bar = r.Inset(3, 2);
  graph::Bar(bar.x1, bar.y1, bar.x2, bar.y2);
}

// The ground is cleared two pixels beyond r before the frame goes on, so the box stands clear of
// whatever was behind it. The fill style is left solid in colour 1.
void ClearedFrame(Rect r) {
  graph::SetFillStyle(graph::kSolidFill, 0);
  const Rect margin = r.Inset(-2, -2);
  graph::Bar(margin.x1, margin.y1, margin.x2, margin.y2);
  DoubleFrame(r);
  graph::SetFillStyle(graph::kSolidFill, 1);
}

void FramedButton(int cells, Rect r, TextBytes label) {
  StateSaver saved;
  graph::SetColor(15);
  Outline(r);
  // `cells` counts cells of 8 pixels, not bytes. A button 50 wide with 5 cells leaves 10, so the
  // label starts 5 in; a label wider than the button gives a negative offset and starts left of
  // it.
  DrawText(r.x1 + HalfRounded(r.x2 - r.x1 - 8 * cells), r.y1 + 3, label);
}

void KeyButton(Rect r, TextBytes label, int labelColour, int edgeColour) {
  if (MonoDisplay()) {
    // The 5 is the width of the Enter and Esc labels in cells. Both colour arguments go unused on
    // this path.
    FramedButton(5, {r.x1, r.y1 - 1, r.x2, r.y2 - 5}, label);
    return;
  }
  BevelButton(r, 7, 15, 8);
  if (edgeColour >= 0) {
    SetDrawColor(static_cast<std::uint8_t>(edgeColour));
    Frame(r);
  }
  SetDrawColor(static_cast<std::uint8_t>(labelColour));
  DrawText(static_cast<std::int16_t>(r.x1 + 5), static_cast<std::int16_t>(r.y1 + 4), label);
}

void BevelButton(Rect r, int face, int light, int shade) {
  if (MonoDisplay()) {
    graph::SetColor(15);
    Outline(r);
    return;
  }
  // The face goes down first, then two L-shaped strips two pixels wide over its rim: `light` along
  // the top and left, `shade` along the bottom and right. They meet on the diagonals at the top
  // right and bottom left corners.
  const auto [x1, y1, x2, y2] = r;
  SetColorBlack();
  FilledRect(r, face);
  graph::SetFillStyle(graph::kSolidFill, light);
  std::array<graph::Point, 6> top = {P(x1, y1),         P(x2, y1),         P(x2 - 2, y1 + 2),
                                     P(x1 + 2, y1 + 2), P(x1 + 2, y2 - 2), P(x1, y2)};
  graph::FillPoly(top);
  graph::SetFillStyle(graph::kSolidFill, shade);
  std::array<graph::Point, 6> bottom = {P(x1, y2),         P(x1 + 2, y2 - 2), P(x2 - 2, y2 - 2),
                                        P(x2 - 2, y1 + 2), P(x2, y1),         P(x2, y2)};
  graph::FillPoly(bottom);
}

void LayeredPanel(Rect r, int c1, int c2, int c3, int c4) {
  if (MonoDisplay()) {
    ClearedFrame(r);
    Frame(r.Inset(1, 1));
    Frame(r.Inset(2, 2));
    Frame(r.Inset(8, 5));
    Frame(r.Inset(9, 5));
    Frame(r.Inset(10, 6));
    return;
  }
  SetColorBlack();
  // Each fill covers the middle of the one before, so what stays visible is a rim 3 wide and 2
  // high in c1, a band of c2, c1 again, a one-pixel line of c3, and c4 as the ground for text.
  FilledRect(r, c1);
  FilledRect(r.Inset(3, 2), c2);
  FilledRect(r.Inset(7, 5), c1);
  FilledRect(r.Inset(10, 7), c3);
  FilledRect(r.Inset(11, 8), c4);
}

void MessageBox(int cells, Rect r, TextBytes text) {
  SetDrawColor(static_cast<std::uint8_t>(graph::GetColor()));
  StateSaver saved;  // the box's colour, after the colour rule
  FilledPanel(r);
  SetColorBlack();
  // The text is centred on the screen, not in r: 20 cells start at x 240 wherever the box lies.
  DrawText(CentreXForCount(cells), r.y1 + 11, text);
}

void ClearWorkArea() {
  ClearView();
  DoubleFrame(kWorkAreaFrame);
}

void TitleBar(TextBytes title, TextBytes fileName, int number) {
  FilledPanel(kTitleBarArea);
  SetColorBlack();
  DrawText(14, 14, title);
  // Label and file name are joined before centring, so the pair is centred as one text.
  ByteString<255> line(kFileLabel.view());
  line.Append(fileName);
  DrawText(CentreX(line.view()), 14, line.view());
  // `number` counts from 0 and is shown from 1; a negative one leaves the label out as well.
  if (number >= 0) {
    ByteString<255> numbered(kNumberLabel.view());
    numbered.Append(AsciiBytes(std::to_string(number + 1)));
    DrawText(570, 14, numbered.view());
  }
  SetColorWhite();
}

}  // namespace gfx
