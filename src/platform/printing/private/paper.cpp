#include "platform/printing/private/paper.h"

#include <algorithm>
#include <cmath>

namespace platform::printing {
namespace {

constexpr int kSubpixelSteps = 8;
constexpr double kDotRadiusPx = kRenderDpi / 144.0;
// Ink spreads a little into the paper: the dot's edge is soft over about one pixel.
constexpr double kEdgePx = 0.6;
constexpr int kReachPx = static_cast<int>(kDotRadiusPx + kEdgePx) + 1;
constexpr int kKernelSide = 2 * kReachPx + 1;

int PxFromMm(double mm) { return static_cast<int>(std::lround(mm / 25.4 * kRenderDpi)); }

// The dot's ink per pixel for each sub-pixel position of its centre.
struct DotKernels {
  std::vector<std::uint8_t> cover;

  DotKernels() : cover(kSubpixelSteps * kSubpixelSteps * kKernelSide * kKernelSide) {
    std::size_t i = 0;
    for (int sy = 0; sy < kSubpixelSteps; ++sy) {
      for (int sx = 0; sx < kSubpixelSteps; ++sx) {
        double fx = static_cast<double>(sx) / kSubpixelSteps;
        double fy = static_cast<double>(sy) / kSubpixelSteps;
        for (int ky = 0; ky < kKernelSide; ++ky) {
          for (int kx = 0; kx < kKernelSide; ++kx) {
            double dx = kx - kReachPx + 0.5 - fx;
            double dy = ky - kReachPx + 0.5 - fy;
            double d = std::sqrt(dx * dx + dy * dy);
            double c = std::clamp((kDotRadiusPx - d) / kEdgePx + 0.5, 0.0, 1.0);
            cover[i++] = static_cast<std::uint8_t>(std::lround(c * 255));
          }
        }
      }
    }
  }

  const std::uint8_t* For(int sx, int sy) const {
    return &cover[static_cast<std::size_t>(sy * kSubpixelSteps + sx) * kKernelSide * kKernelSide];
  }
};

// Pins do not strike equally hard and the ribbon is not equally wet: each dot gets a
// fixed strength from its position, so the same bytes always give the same sheet.
int DotStrength(std::int32_t x, std::int32_t y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return 210 + static_cast<int>(h % 46);
}

}  // namespace

Paper::Paper()
    : widthPx_(PxFromMm(kPaperWidthMm)),
      heightPx_(PxFromMm(kPaperHeightMm)),
      strideBytes_((widthPx_ + 3) & ~3),
      ink_(static_cast<std::size_t>(strideBytes_) * heightPx_, 0) {}

void Paper::StrikeDot(std::int32_t x_units, std::int32_t y_units) {
  static const DotKernels kernels;
  // Centre in pixels, split into a whole pixel and a sub-pixel step.
  auto split = [](std::int32_t units, int& whole, int& step) {
    std::int64_t scaled = static_cast<std::int64_t>(units) * kRenderDpi * kSubpixelSteps;
    std::int64_t steps =
        scaled >= 0 ? (scaled + kUnitsPerInch / 2) / kUnitsPerInch : -((-scaled + kUnitsPerInch / 2) / kUnitsPerInch);
    std::int64_t w = steps >= 0 ? steps / kSubpixelSteps : -((-steps + kSubpixelSteps - 1) / kSubpixelSteps);
    whole = static_cast<int>(w);
    step = static_cast<int>(steps - w * kSubpixelSteps);
  };
  int px = 0, sx = 0, py = 0, sy = 0;
  split(x_units, px, sx);
  split(y_units, py, sy);
  int left = px - kReachPx, top = py - kReachPx;
  if (left + kKernelSide <= 0 || top + kKernelSide <= 0 || left >= widthPx_ || top >= heightPx_) return;

  PixelBox box{std::max(left, 0), std::max(top, 0), std::min(left + kKernelSide, widthPx_),
               std::min(top + kKernelSide, heightPx_)};
  if (inked_) {
    box = {std::min(box.x0, inked_->x0), std::min(box.y0, inked_->y0), std::max(box.x1, inked_->x1),
           std::max(box.y1, inked_->y1)};
  }
  inked_ = box;

  const std::uint8_t* kernel = kernels.For(sx, sy);
  int strength = DotStrength(x_units, y_units);
  for (int ky = 0; ky < kKernelSide; ++ky) {
    int y = top + ky;
    if (y < 0 || y >= heightPx_) continue;
    std::uint8_t* row = &ink_[static_cast<std::size_t>(y) * strideBytes_];
    for (int kx = 0; kx < kKernelSide; ++kx) {
      int x = left + kx;
      if (x < 0 || x >= widthPx_) continue;
      int add = kernel[ky * kKernelSide + kx] * strength / 255;
      // Where dots overlap the ink adds up towards solid, never past it.
      row[x] = static_cast<std::uint8_t>(255 - (255 - row[x]) * (255 - add) / 255);
    }
  }
}

}  // namespace platform::printing
