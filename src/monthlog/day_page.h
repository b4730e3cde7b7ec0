#pragma once
// The picture of one day: the title bar naming the day, and the ten slots with their
// time labels and entries; and its printout.

#include <cstdint>
#include <span>

#include "gfx/byte_string.h"
#include "monthlog/month_file.h"

namespace monthlog {

// The header line last drawn by DrawDayHeader; a printout carries it.
inline gfx::ByteString<130> LastHeaderLine{};

void DrawDayHeader(std::span<const std::uint8_t> title, std::span<const std::uint8_t> monthFileName,
                   int dayIndex);
void DrawDaySlots(const DayRecord& record);
// Composes the print page on page 0 and prints it; true when the final paper feed
// reached the printer.
bool PrintDayPage(const DayRecord& record, std::uint8_t gridColour);

}  // namespace monthlog
