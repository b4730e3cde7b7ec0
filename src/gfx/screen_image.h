#pragma once
// Screen-image files: a picture stored as one image record per row behind a short
// header, put on the active page row by row. The title picture is one.

#include <cstdint>
#include <string_view>

namespace gfx {

// Largest row record the loader reads: the image of one 640-pixel row.
inline constexpr unsigned kScreenImageRowBytes = 326;

// Draws the screen-image file `fileName` with its first row at (x, y) on the active
// page. A file whose header is not the expected one, or whose rows are longer than a
// screen row, draws nothing. A file that cannot be opened ends the program (graphics
// closed, a "not found" line on the standard output, exit code 0); one shorter than its
// header says ends it with the run-time error report.
void LoadScreenImage(std::int16_t x, std::int16_t y, std::string_view fileName);

}  // namespace gfx
