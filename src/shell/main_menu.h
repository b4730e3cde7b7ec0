#pragma once
// The main menu: status bar with the open month and a live clock, four item buttons,
// the title panel, the date, the F1 button and the hint of the highlighted item.

#include <array>
#include <cstdint>

#include "gfx/byte_string.h"
#include "gfx/rect.h"

namespace shell {

struct ItemSpan {
  std::int16_t left = 0;
  std::int16_t right = 0;
};
// Every item button runs from y = 37 to y = 65.
inline constexpr std::array<ItemSpan, 4> MenuItemSpans{{{0, 152}, {208, 320}, {368, 480}, {536, 639}}};
inline constexpr std::int16_t kItemTop = 37;
inline constexpr std::int16_t kItemBottom = 65;

// The choices of the menu besides the items' digits '1'-'4': F1 gives the character of
// its scan code (59), and Esc gives item 4's digit, the way out.
inline constexpr std::uint8_t kHelpChoice = ';';
inline constexpr std::uint8_t kExitChoice = '4';

// Sets `choice` to the digit of the item chosen with Enter, kExitChoice for Esc,
// kHelpChoice for F1.
void RunMainMenu(std::uint8_t& choice);
// The whole menu screen on the active page, all but the title panel.
void DrawMenuScreen();
// The bottom bar with the description of item 1-4.
void DrawItemHint(std::uint16_t item);
// "5 <month name> 2538" and the weekday name (0 = Sunday), the year in the Buddhist
// era. A weekday outside 0-6 leaves dayText alone.
void FormatDate(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t weekday,
                gfx::ByteString<160>& dateText, gfx::ByteString<160>& dayText);
// Fills the rectangle with colour 0; the drawing colour stays as it was.
void EraseBox(gfx::Rect r);

}  // namespace shell
