#pragma once
// Menu choice 2: paging through the month.

#include "gfx/byte_string.h"
#include "platform/dos_file.h"

namespace monthlog {

void MonthBrowser(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);

}  // namespace monthlog
