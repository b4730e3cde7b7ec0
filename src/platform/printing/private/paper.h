#pragma once
// One A4 sheet as the virtual dot-matrix printer inks it.

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::printing {

// Head and paper positions are kept in 1/2160 inch: every step the printer makes is a
// whole number of them (1/216 inch feeds, 1/72 inch pins, 1/60 ... 1/240 inch columns,
// 10, 12 and 15 characters per inch).
inline constexpr std::int32_t kUnitsPerInch = 2160;

inline constexpr double kPaperWidthMm = 210.0;
inline constexpr double kPaperHeightMm = 297.0;

// Sharp enough to show single dots as dots, and cheap enough to write as PNG at once.
inline constexpr int kRenderDpi = 180;

// A pin leaves a dot of its own size: 1/72 inch across.
inline constexpr std::int32_t kPinPitchUnits = kUnitsPerInch / 72;

// Pixels x0 <= x < x1, y0 <= y < y1.
struct PixelBox {
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
};

// The ink on the sheet: one byte per pixel, 0 = bare paper, 255 = solid ink. Rows are
// padded to a multiple of 4 bytes (`stride_bytes`), as cairo wants an 8-bit mask.
class Paper {
 public:
  Paper();

  // One pin strikes with its dot centred at (x, y) from the sheet's top left corner.
  // Dots are clipped to the sheet.
  void StrikeDot(std::int32_t x_units, std::int32_t y_units);

  int width_px() const { return widthPx_; }
  int height_px() const { return heightPx_; }
  int stride_bytes() const { return strideBytes_; }
  std::uint8_t InkAt(int x, int y) const { return ink_[static_cast<std::size_t>(y) * strideBytes_ + x]; }
  const std::vector<std::uint8_t>& ink() const { return ink_; }
  // Where the sheet has any ink at all; nothing for a blank sheet.
  std::optional<PixelBox> inked() const { return inked_; }

 private:
  int widthPx_ = 0;
  int heightPx_ = 0;
  int strideBytes_ = 0;
  std::vector<std::uint8_t> ink_;
  std::optional<PixelBox> inked_;
};

}  // namespace platform::printing
