#pragma once
// The screens and services the shell calls that live in other subsystems.

#include <cstdint>

#include "gfx/byte_string.h"
#include "monthlog/month_screens.h"
#include "monthlog/open_month.h"
#include "platform/dos_file.h"
#include "printer/hard_copy.h"
#include "shell/main_menu.h"

namespace shell {

void ShowTitleMissingNotice();
void BuildTitlePanel();
// True when the user confirms the end.
bool ConfirmExit();
void ShowClosingScreen();

}  // namespace shell


namespace help {
void ShowHelp();
}

