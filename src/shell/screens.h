#pragma once
// The screens and services the shell calls that live in other subsystems. Until each
// is built, screens_not_built.cpp stands in for it.

#include <cstdint>

#include "gfx/byte_string.h"
#include "platform/dos_file.h"

namespace shell {

// Sets `choice` to '1', '2', '3', '4', or ';' for F1.
void RunMainMenu(std::uint8_t& choice);
void ShowTitleMissingNotice();
void BuildTitlePanel();
// True when the user confirms the end.
bool ConfirmExit();
void ShowClosingScreen();

}  // namespace shell

namespace monthlog {

void DayEntryScreen(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);
void MonthBrowser(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);
void OpenOrCreateMonth(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName);

}  // namespace monthlog

namespace help {
void ShowHelp();
}

namespace printer {
// Opens the DOS device "LPT1" for output in raw mode, for the whole run.
void OpenPrinterDevice();
}

namespace critical {
void InstallCriticalErrorHandler();
}
