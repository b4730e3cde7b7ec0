#pragma once
// The shell's own boxes and panels: the title panel and its missing-file notice, the
// exit question and the closing screen.

namespace shell {

void ShowTitleMissingNotice();
void BuildTitlePanel();
// True when the user confirms the end.
bool ConfirmExit();
void ShowClosingScreen();

}  // namespace shell
