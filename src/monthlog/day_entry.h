#pragma once
// Menu choice 1: typing the entries of a day.

#include <cstdint>
#include <span>

#include "gfx/byte_string.h"
#include "monthlog/month_file.h"
#include "platform/dos_file.h"

namespace monthlog {

void DayEntryScreen(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);

// The printout of day `day` (from 1) of the month file `monthFileName`, whose record is
// `record`, made as Ctrl-P on that day's form makes it: the form drawn and on view, the
// printer waited for, the page printed. A failed last write to the printer ends the
// program with the I/O error report, as it does there.
void PrintDay(const DayRecord& record, std::span<const std::uint8_t> monthFileName, std::int16_t day);

}  // namespace monthlog
