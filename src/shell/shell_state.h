#pragma once
// What the shell keeps for the whole run, in the installed machine.

#include <cstdint>
#include <vector>

#include "gfx/byte_string.h"

namespace shell {

gfx::ByteString<130>& MonthFileName();
std::uint16_t& LastMenuItem();
std::int16_t& TuneSlowness();
std::uint16_t& TunePending();
// The menu's work area for the highlight on Hercules, and the saved title panel.
std::vector<std::uint8_t>& ItemImageBuffer();
std::vector<std::uint8_t>& TitlePanelImage();

}  // namespace shell
