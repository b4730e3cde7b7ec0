#pragma once
// Choosing the month the log screens work on, and the pieces every month screen shares:
// the disk write test, the no-month notice and the list of month files.

#include <cstdint>
#include <optional>
#include <span>

#include "gfx/byte_string.h"
#include "platform/dos_file.h"

namespace monthlog {

// Menu choice 3: lists the month files, asks for a month code, opens or creates it.
// F2 in the field stands for the code of the current month. A `preset` code is taken
// as if it had been typed first (the command line's month).
void OpenOrCreateMonth(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName,
                       std::optional<gfx::ByteString<7>> preset = std::nullopt);
// Creates the empty "DUMMY.FIL"; false when it failed and the user gave up.
bool DiskWriteTest();
// Tells that no month is open; returns after Enter.
void NoMonthFileNotice();
// Draws the base names of the current directory's files ending in `extension`, month
// files in calendar order and other names after them.
void ListMonthFiles(std::span<const std::uint8_t> extension);

}  // namespace monthlog
