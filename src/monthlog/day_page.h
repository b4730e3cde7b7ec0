#pragma once
// The picture of one day: the title bar naming the day, and the ten slots with their
// time labels and entries; and its printout.

#include <cstdint>
#include <span>

#include "gfx/byte_string.h"
#include "monthlog/month_file.h"

namespace monthlog {

// The header line last drawn by DrawDayHeader; a printout carries it. The installed
// machine's.
gfx::ByteString<130>& LastHeaderLine();

void DrawDayHeader(std::span<const std::uint8_t> title, std::span<const std::uint8_t> monthFileName, int dayIndex);
void DrawDaySlots(const DayRecord& record);
// Composes the print page on page 0 and prints it as one printout. The final paper
// feed runs unchecked and its failure stays as the pending I/O status: day entry asks
// for it at once, the browser leaves it to the next write test.
void PrintDayPage(const DayRecord& record, std::uint8_t gridColour);

}  // namespace monthlog
