#pragma once
// Where the picture sits in the window and how it is scaled there: whole multiples of
// each screen pixel across, and rows repeated by nearest neighbour down, so the picture
// stays crisp at any size.

#include <cstdint>
#include <span>
#include <vector>

namespace platform::sdl {

struct PictureLayout {
  int x = 0;  // top-left corner in the window, may be negative when the window is too small
  int y = 0;
  int width = 0;
  int height = 0;
  int scale = 1;  // window pixels per screen pixel across
  friend bool operator==(const PictureLayout&, const PictureLayout&) = default;
};

// The picture's height at `scale`: square pixels, or the 4:3 picture of a monitor.
int PictureHeight(int frame_width, int frame_height, int scale, bool aspect4x3);

// The largest picture that fits the area (at least scale 1), centred.
PictureLayout FitPicture(int frame_width, int frame_height, int area_width, int area_height, bool aspect4x3);

// The window's first size: the largest whole scale that fits the desktop, at least 2.
PictureLayout InitialPicture(int frame_width, int frame_height, int desktop_width, int desktop_height, bool aspect4x3);

// The first window row that shows screen row `row` (row == frame height gives the end).
int FirstRowOf(int row, int frame_height, const PictureLayout& layout);

// A 32-bit-per-pixel target (the window surface).
struct Target {
  std::uint8_t* pixels = nullptr;
  int pitchBytes = 0;
  int width = 0;
  int height = 0;
};

// Screen rows [firstRow, endRow) and columns [firstColumn, endColumn).
struct ScreenBox {
  int firstRow = 0;
  int endRow = 0;
  int firstColumn = 0;
  int endColumn = 0;
  friend bool operator==(const ScreenBox&, const ScreenBox&) = default;
};

// Where two pictures of `frame_width` x `frame_height` differ, as a few boxes from top
// to bottom that hold every changed pixel: a band of rows with a few unchanged rows
// inside stays one box. Nothing when they are the same.
std::vector<ScreenBox> ChangedBoxes(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                                    int frame_width, int frame_height);

// The window pixels that show `box` at `layout`, clipped to the target; empty (w or h
// 0) when none of it is in view.
struct WindowRect {
  int x = 0, y = 0, w = 0, h = 0;
};
WindowRect WindowRectOf(const ScreenBox& box, int frame_height, const PictureLayout& layout, const Target& target);

// Draws `box` of `indices` (frame_width per row) through `colours` into the target at
// `layout`, clipped to the target.
void RenderBox(std::span<const std::uint8_t> indices, int frame_width, int frame_height,
               const std::uint32_t (&colours)[16], const PictureLayout& layout, const Target& target,
               const ScreenBox& box);

}  // namespace platform::sdl
