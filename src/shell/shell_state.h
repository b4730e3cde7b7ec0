#pragma once
// What the shell keeps for the whole run.

#include <cstdint>
#include <vector>

#include "gfx/byte_string.h"

namespace shell {

inline gfx::ByteString<130> MonthFileName{};
inline std::uint16_t LastMenuItem = 1;
inline std::int16_t TuneSlowness = 1;
inline std::uint16_t TunePending = 1;
// The menu's work area for the highlight on Hercules, and the saved title panel.
inline std::vector<std::uint8_t> ItemImageBuffer;
inline std::vector<std::uint8_t> TitlePanelImage;

}  // namespace shell
