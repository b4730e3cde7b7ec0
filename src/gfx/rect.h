#pragma once
// A rectangle of the screen layout, by its inclusive corners: (x1, y1) top left,
// (x2, y2) bottom right, as every box and panel call takes it.

namespace gfx {

struct Rect {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;

  // Moved in by dx at the sides and dy at the top and bottom (out when negative).
  constexpr Rect Inset(int dx, int dy) const { return {x1 + dx, y1 + dy, x2 - dx, y2 - dy}; }
};

}  // namespace gfx
