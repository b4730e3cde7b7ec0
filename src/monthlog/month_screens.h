#pragma once
// Menu choices 1 and 2: typing the entries of a day, and paging through the month.

#include "gfx/byte_string.h"
#include "platform/dos_file.h"

namespace monthlog {

void DayEntryScreen(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);
void MonthBrowser(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);

}  // namespace monthlog
