// Stand-ins for the screens and services of other subsystems, so the shell runs end to
// end before they exist. Each one goes when its subsystem lands.

#include "platform/keyboard.h"
#include "shell/screens.h"

namespace shell {

// Not built yet: reads one key and chooses the end.
void RunMainMenu(std::uint8_t& choice) {
  platform::ReadKey();
  choice = '4';
}
// Not built yet.
void ShowTitleMissingNotice() {}
// Not built yet.
void BuildTitlePanel() {}
// Not built yet: always confirms.
bool ConfirmExit() { return true; }
// Not built yet.
void ShowClosingScreen() {}

}  // namespace shell

namespace monthlog {

// Not built yet.
void DayEntryScreen(platform::DosFile&, gfx::ByteString<130>&) {}
// Not built yet.
void MonthBrowser(platform::DosFile&, gfx::ByteString<130>&) {}
// Not built yet.
void OpenOrCreateMonth(platform::DosFile&, gfx::ByteString<130>&) {}

}  // namespace monthlog

namespace help {
// Not built yet.
void ShowHelp() {}
}  // namespace help

namespace printer {
// Not built yet.
void OpenPrinterDevice() {}
}  // namespace printer

namespace critical {
// Not built yet.
void InstallCriticalErrorHandler() {}
}  // namespace critical
