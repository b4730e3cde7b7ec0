#pragma once
// Menu choice 1: typing the entries of a day.

#include "gfx/byte_string.h"
#include "platform/dos_file.h"

namespace monthlog {

void DayEntryScreen(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);

}  // namespace monthlog
