/*
 * Keeps both pages and the view state, and hands out the visible page as a frame whose palette is
 * built on each call.
 */
#include "platform/video.h"

namespace platform {

void VideoMemory::SetMode(Adapter adapter) {
  adapter_ = adapter;
  width_ = adapter == Adapter::Hercules ? 720 : 640;
  height_ = adapter == Adapter::Hercules ? 348 : 350;
  for (auto& page : pages_) page.assign(static_cast<std::size_t>(width_) * height_, 0);
  visualPage_ = 0;
  background_ = 0;
  changed_ = true;
}

void VideoMemory::SetVisualPage(int page) {
  visualPage_ = page & 1;
  changed_ = true;
}

void VideoMemory::SetBackground(std::uint8_t colour) {
  background_ = colour & 15;
  changed_ = true;
}

VideoFrame VideoMemory::Frame() const {
  VideoFrame frame;
  frame.width = width_;
  frame.height = height_;
  // A view of the page, not a copy; a later SetMode can invalidate it.
  frame.pixels = std::span<const std::uint8_t>(pages_[visualPage_]);
  if (monochrome()) {
    frame.palette.fill(Rgb{255, 255, 255});
    frame.palette[0] = Rgb{0, 0, 0};
  } else {
    frame.palette = kEgaPalette;
    // Index 0 takes the background colour, so changing it recolours the screen without rewriting
    // pixels.
    frame.palette[0] = kEgaPalette[background_];
  }
  return frame;
}

VideoFrame VideoMemory::TakeFrame() {
  changed_ = false;
  return Frame();
}

}  // namespace platform
