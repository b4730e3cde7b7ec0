#pragma once
// Where the picture sits in the window and how it is scaled there: whole multiples of
// each screen pixel across, and rows repeated by nearest neighbour down, so the picture
// stays crisp at any size.

#include <cstdint>
#include <span>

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
int PictureHeight(int frame_width, int frame_height, int scale, bool aspect_4_3);

// The largest picture that fits the area (at least scale 1), centred.
PictureLayout FitPicture(int frame_width, int frame_height, int area_width, int area_height,
                         bool aspect_4_3);

// The window's first size: the largest whole scale that fits the desktop, at least 2.
PictureLayout InitialPicture(int frame_width, int frame_height, int desktop_width,
                             int desktop_height, bool aspect_4_3);

// The first window row that shows screen row `row` (row == frame height gives the end).
int FirstRowOf(int row, int frame_height, const PictureLayout& layout);

// A 32-bit-per-pixel target (the window surface).
struct Target {
  std::uint8_t* pixels = nullptr;
  int pitch_bytes = 0;
  int width = 0;
  int height = 0;
};

// Draws screen rows [first_row, end_row) of `indices` (frame_width per row) through
// `colours` into the target at `layout`, clipped to the target.
void RenderRows(std::span<const std::uint8_t> indices, int frame_width, int frame_height,
                const std::uint32_t (&colours)[16], const PictureLayout& layout,
                const Target& target, int first_row, int end_row);

}  // namespace platform::sdl
