#pragma once
// Display set-up, the colour rule and the page discipline every screen shares.

#include <cstdint>

#include "gfx/graph/graph.h"

namespace gfx {

// The last key read through the BIOS: character code (0 for an extended key), scan code.
struct KeyRecord {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
};

// The display settings of the installed machine's program.
bool& MonoDisplay();
std::uint16_t& CurrentPage();
KeyRecord& LastKey();

// Enters graphics mode: VGA 640 x 350 with two pages unless the adapter is Hercules.
void InitDisplay();
// 0 -> 1, 1 -> 0, and anything larger -> 0.
void TogglePage(std::uint16_t& page);
// On Hercules every colour but 0 becomes 15.
void SetDrawColor(std::uint8_t colour);
void SetColorBlack();
void SetColorWhite();
void ClearView();
// The background colour that colour 0 shows; not subject to the colour rule.
void SetBackground(int colour);
// Waits for a key and keeps it in LastKey().
void ReadBiosKey();
// The viewport every full screen starts from: the whole screen, 40 pixels in on
// Hercules so the 640-pixel layout sits in the middle of the 720-pixel screen.
void SetScreenViewPort();

// Keeps the drawing colour and the viewport of the moment and puts them back, exactly
// as they were, when it goes out of scope: for a drawing step that changes them on its
// way and must leave its caller's as it found them.
class StateSaver {
 public:
  StateSaver();
  ~StateSaver();
  StateSaver(const StateSaver&) = delete;
  StateSaver& operator=(const StateSaver&) = delete;

 private:
  int colour_ = 0;
  graph::ViewPortType viewport_;
};

}  // namespace gfx
