#pragma once
// The character and scan codes of the keys the screens act on, as the keyboard
// services deliver them.

#include <cstdint>

namespace platform::keys {

inline constexpr std::uint8_t kExtended = 0;  // its scan code is the next byte read
inline constexpr std::uint8_t kCtrlC = 3;     // also Ctrl-Break, with the break check off
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kCtrlF = 6;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlP = 16;
inline constexpr std::uint8_t kEsc = 27;
inline constexpr std::uint8_t kSpace = 32;

inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF2 = 60;
inline constexpr std::uint8_t kScanF3 = 61;
inline constexpr std::uint8_t kScanF4 = 62;
inline constexpr std::uint8_t kScanF5 = 63;
inline constexpr std::uint8_t kScanShiftF4 = 87;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;

}  // namespace platform::keys
