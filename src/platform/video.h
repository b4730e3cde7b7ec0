#pragma once
// The display adapter's memory: two pages of palette indices, the page on view and
// the background colour. The graphics library draws here; the platform shows it.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/backend.h"

namespace platform {

enum class Adapter { Vga, Hercules };

// The standard EGA colours 0-15.
// clang-format off
inline constexpr std::array<Rgb, 16> kEgaPalette = {{
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255},
}};
// clang-format on

class VideoMemory {
 public:
  // Enters the adapter's graphics mode: both pages cleared, page 0 on view.
  void SetMode(Adapter adapter);
  Adapter adapter() const { return adapter_; }
  bool monochrome() const { return adapter_ == Adapter::Hercules; }
  int width() const { return width_; }
  int height() const { return height_; }

  // width * height bytes; on Hercules each byte is 0 or 1.
  std::uint8_t* Page(int page) { return pages_[page & 1].data(); }
  const std::uint8_t* Page(int page) const { return pages_[page & 1].data(); }

  int visual_page() const { return visualPage_; }
  void SetVisualPage(int page);
  std::uint8_t background() const { return background_; }
  void SetBackground(std::uint8_t colour);

  // Called after drawing on a page, so the screen is refreshed when it is on view.
  void Touch(int page) {
    if ((page & 1) == visualPage_) changed_ = true;
  }
  bool changed() const { return changed_; }
  // The visible page; clears the changed mark.
  VideoFrame TakeFrame();
  VideoFrame Frame() const;

 private:
  Adapter adapter_ = Adapter::Vga;
  int width_ = 640;
  int height_ = 350;
  std::array<std::vector<std::uint8_t>, 2> pages_{std::vector<std::uint8_t>(640 * 350),
                                                  std::vector<std::uint8_t>(640 * 350)};
  int visualPage_ = 0;
  std::uint8_t background_ = 0;
  bool changed_ = true;
};

}  // namespace platform
