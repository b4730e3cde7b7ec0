/*
 * Works out where an indexed picture goes in a window, which parts of it changed and how they
 * become 32-bit pixels. A layout from FitPicture goes both to RenderBox, which draws a box, and to
 * WindowRectOf, which gives the window pixels that box covers. Both turn screen rows into window
 * rows through FirstRowOf, so they agree only when given the same layout. Nothing is remembered
 * between calls.
 */
#include "platform/sdl/picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::sdl {

// With 4:3 the height follows from the width alone: 640 across at scale 2 gives 960 rows, against
// 700 for 350 rows of square pixels.
int PictureHeight(int frame_width, int frame_height, int scale, bool aspect4x3) {
  return aspect4x3 ? scale * frame_width * 3 / 4 : scale * frame_height;
}

namespace {
PictureLayout Centred(int frame_width, int frame_height, int scale, int area_width, int area_height, bool aspect4x3) {
  PictureLayout layout;
  layout.scale = scale;
  layout.width = scale * frame_width;
  layout.height = PictureHeight(frame_width, frame_height, scale, aspect4x3);
  layout.x = (area_width - layout.width) / 2;
  layout.y = (area_height - layout.height) / 2;
  return layout;
}

// `smallest` is taken without a test, so the result may overhang the area. Frame sizes must be
// above zero, or the loop might not end. A 640x350 frame in 1920x1080 gets 3 with square pixels
// (1920x1050), but 2 with 4:3, where 3 would need 1440 rows.
int LargestScale(int frame_width, int frame_height, int area_width, int area_height, bool aspect4x3, int smallest) {
  int scale = smallest;
  while (frame_width * (scale + 1) <= area_width &&
         PictureHeight(frame_width, frame_height, scale + 1, aspect4x3) <= area_height)
    ++scale;
  return scale;
}
}  // namespace

PictureLayout FitPicture(int frame_width, int frame_height, int area_width, int area_height, bool aspect4x3) {
  int scale = LargestScale(frame_width, frame_height, area_width, area_height, aspect4x3, 1);
  return Centred(frame_width, frame_height, scale, area_width, area_height, aspect4x3);
}

// Only the size and scale are set; x and y stay 0. A desktop of 0 by 0 gives scale 2.
PictureLayout InitialPicture(int frame_width, int frame_height, int desktop_width, int desktop_height, bool aspect4x3) {
  int scale = LargestScale(frame_width, frame_height, desktop_width, desktop_height, aspect4x3, 2);
  PictureLayout layout;
  layout.scale = scale;
  layout.width = scale * frame_width;
  layout.height = PictureHeight(frame_width, frame_height, scale, aspect4x3);
  return layout;
}

// Rounds up, the inverse of the rounding down below: with 350 rows shown in 960, row 1 starts at
// 1309 / 350 = 3, and row 350 gives 960, the end.
int FirstRowOf(int row, int frame_height, const PictureLayout& layout) {
  // Window row r shows screen row r * frame_height / height (rounded down).
  return (row * layout.height + frame_height - 1) / frame_height;
}

namespace {
// Unchanged rows up to this many between two changed ones stay inside one box: each
// box is a separate copy to the X server, and a few rows cost less than a round of it.
constexpr int kJoinGapRows = 8;
constexpr std::size_t kMostBoxes = 8;
}  // namespace

std::vector<ScreenBox> ChangedBoxes(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after,
                                    int frame_width, int frame_height) {
  std::vector<ScreenBox> boxes;
  const auto rowBytes = static_cast<std::size_t>(frame_width);
  for (int row = 0; row < frame_height; ++row) {
    const std::uint8_t* a = before.data() + row * rowBytes;
    const std::uint8_t* b = after.data() + row * rowBytes;
    // Past this test the row holds a differing byte, which is what stops the two scans below
    // inside the row.
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    int first = 0, end = frame_width;
    while (a[first] == b[first]) ++first;
    while (a[end - 1] == b[end - 1]) --end;
    // The difference is the number of unchanged rows between: changes in rows 10 and 18 leave 7
    // and share a box, 10 and 19 leave 8 and do not. Once the limit is reached, the last box takes
    // in all later changes.
    if (!boxes.empty() && (row - boxes.back().endRow < kJoinGapRows || boxes.size() == kMostBoxes)) {
      ScreenBox& box = boxes.back();
      box.endRow = row + 1;
      box.firstColumn = std::min(box.firstColumn, first);
      box.endColumn = std::max(box.endColumn, end);
    } else {
      boxes.push_back(ScreenBox{row, row + 1, first, end});
    }
  }
  return boxes;
}

WindowRect WindowRectOf(const ScreenBox& box, int frame_height, const PictureLayout& layout, const Target& target) {
  const int left = std::max(0, layout.x + box.firstColumn * layout.scale);
  const int right = std::min(target.width, layout.x + box.endColumn * layout.scale);
  const int top = std::max(0, layout.y + FirstRowOf(box.firstRow, frame_height, layout));
  const int bottom = std::min(target.height, layout.y + FirstRowOf(box.endRow, frame_height, layout));
  if (left >= right || top >= bottom) return {};
  return WindowRect{left, top, right - left, bottom - top};
}

void RenderBox(std::span<const std::uint8_t> indices, int frame_width, int frame_height,
               const std::uint32_t (&colours)[16], const PictureLayout& layout, const Target& target,
               const ScreenBox& box) {
  const int firstColumn = std::max(0, box.firstColumn);
  const int endColumn = std::min(frame_width, box.endColumn);
  const int left = std::max(0, layout.x + firstColumn * layout.scale);
  const int right = std::min(target.width, layout.x + endColumn * layout.scale);
  if (left >= right) return;
  std::vector<std::uint32_t> line(static_cast<std::size_t>(right - left));
  for (int row = std::max(0, box.firstRow); row < std::min(box.endRow, frame_height); ++row) {
    const int top = std::max(0, layout.y + FirstRowOf(row, frame_height, layout));
    const int bottom = std::min(target.height, layout.y + FirstRowOf(row + 1, frame_height, layout));
    if (top >= bottom) continue;
    const std::uint8_t* source = indices.data() + static_cast<std::size_t>(row) * frame_width;
    // A picture that starts left of the window begins partway through a pixel: x = -3 at scale 2
    // gives column 1 with one repeat already used.
    int column = (left - layout.x) / layout.scale;
    int repeat = (left - layout.x) % layout.scale;
    for (std::uint32_t& pixel : line) {
      // The mask keeps the index inside the 16 colours.
      pixel = colours[source[column] & 15];
      if (++repeat == layout.scale) {
        repeat = 0;
        ++column;
      }
    }
    // The finished line is copied to each window row that shows this screen row; rows are stepped
    // by the pitch, which may exceed the width in bytes.
    for (int y = top; y < bottom; ++y)
      std::memcpy(target.pixels + static_cast<std::size_t>(y) * target.pitchBytes + left * 4, line.data(),
                  line.size() * 4);
  }
}

}  // namespace platform::sdl
