#pragma once
// What the shell keeps for the whole run, in the installed machine.

#include <cstdint>
#include <vector>

#include "gfx/byte_string.h"

namespace shell {

gfx::ByteString<130>& MonthFileName();
std::uint16_t& LastMenuItem();
std::int16_t& TuneSlowness();
// kTuneToPlay until the first menu has played the tune, then kTunePlayed for good.
std::uint16_t& TunePending();
inline constexpr std::uint16_t kTuneToPlay = 1;
inline constexpr std::uint16_t kTunePlayed = 0;
// The menu's work area for the highlight on Hercules, and the saved title panel.
std::vector<std::uint8_t>& ItemImageBuffer();
std::vector<std::uint8_t>& TitlePanelImage();

}  // namespace shell
