#pragma once
// Large seven-segment digits and the live HH:MM:SS clock of the main menu.
// (The namespace cannot be `clock`: the C library's clock() owns that name.)

#include <cstdint>
#include <span>

#include "gfx/byte_string.h"

namespace clockdisplay {

// Cell of 12 x 17 pixels; characters of a text stand 16 pixels apart.
inline constexpr int kCellWidth = 12;
inline constexpr int kCellHeight = 17;
inline constexpr int kCellPitch = 16;

// a top, b upper right, c lower right, d bottom, e lower left, f upper left, g middle.
enum class Stroke { A, B, C, D, E, F, G };

// In the current colour, for the cell whose top-left corner is (x, y).
void DrawSegmentStroke(Stroke stroke, int x, int y);
// "0"-"9" and ":"; any other byte draws nothing.
void DrawClockChar(std::uint8_t ch, int x, int y);
// At most the first 160 characters, each in its own 16-pixel position.
void DrawClockText(int x, int y, std::span<const std::uint8_t> text);

// Shows the time in colour 0 at (x, y) and keeps it current until a key is waiting;
// the colour current at entry is the background that erases changed digits and is
// the colour on return. timeText ends holding the time last shown; on entry it holds
// what the caller's previous run left on view at (x, y), or nothing.
void RunClock(gfx::ByteString<160>& timeText, int x, int y);

}  // namespace clockdisplay
