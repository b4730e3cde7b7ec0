#include "shell/program.h"

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/keyboard.h"
#include "critical/critical_error.h"
#include "help/help.h"
#include "monthlog/day_entry.h"
#include "monthlog/month_browser.h"
#include "monthlog/month_folder.h"
#include "monthlog/open_month.h"
#include "printer/hard_copy.h"
#include "shell/boxes.h"
#include "shell/main_menu.h"
#include "shell/shell_state.h"

namespace shell {
namespace {

constexpr const char* kTitleFileName = "TITLE6.FIG";

unsigned ItemImageSize() { return graph::ImageSize(0, 0, graph::GetMaxX(), 90); }
unsigned TitlePanelImageSize() { return graph::ImageSize(130, 80, 515, 295); }

void RunMainLoop(platform::DosFile& monthFile) {
  std::uint8_t menuChoice = 0;
  do {
    RunMainMenu(menuChoice);
    switch (menuChoice) {
      case kHelpChoice: help::ShowHelp(); break;
      case '1': monthlog::DayEntryScreen(monthFile, MonthFileName()); break;
      case '2': monthlog::MonthBrowser(monthFile, MonthFileName()); break;
      case '3': monthlog::OpenOrCreateMonth(monthFile, MonthFileName()); break;
      case kExitChoice:
        if (!ConfirmExit()) menuChoice = '1';
        break;
      default: break;
    }
  } while (menuChoice != kExitChoice);
}

// The month of the command line, through the month chooser as if typed there: the same
// checks, the same notices, the same new file.
void OpenStartMonth(platform::DosFile& monthFile, std::string_view month) {
  std::optional<gfx::ByteString<7>> code;
  if (month.size() == 4) {
    if (const auto current = monthlog::ThisMonth()) code = monthlog::MonthCodeText(*current);
  } else {
    code = gfx::ByteString<7>(gfx::AsciiBytes(month));
  }
  if (code) monthlog::OpenOrCreateMonth(monthFile, MonthFileName(), code);
}

}  // namespace

std::uint16_t CheckTitleFile() {
  platform::DosFile title;
  title.AssignDataFile(kTitleFileName);
  title.Reset(1, platform::FileAccess::ReadOnly);
  const std::int64_t size_bytes = title.FileSize();
  title.Close();
  return size_bytes == kTitleFileSize ? kTitleFileSound : kTitleFileWrongSize;
}

void PauseForKey() {
  std::uint32_t counter = 1;
  do {
    ++counter;
  } while (!platform::KeyPressed() && counter != 20000);
  // A key pressed now must not reach the command line after the end.
  if (platform::KeyPressed()) platform::ReadKey();
}

void StartUp() {
  // The process leaves no interrupt vector behind, so there is none to save here.
  printer::OpenPrinterDevice();
  critical::InstallCriticalErrorHandler();
  platform::SetBreakCheck(false);
  gfx::CurrentPage() = 1;
  platform::ClearTextScreen();
  gfx::InitDisplay();
  gfx::SetScreenViewPort();
  graph::ClearViewPort();
  ItemImageBuffer().assign(ItemImageSize(), 0);
  TitlePanelImage().assign(TitlePanelImageSize(), 0);
}

int RunProgram(std::optional<std::string> startMonth) {
  StartUp();

  if (CheckTitleFile() == kTitleFileWrongSize) {
    ShowTitleMissingNotice();
    graph::CloseGraph();
    return 0;
  }
  TuneSlowness() = TuneSlownessFor(ReadCommandLineNumber(platform::ParamStr(1)));

  // The title panel is built on the hidden page 0 while the blank page 1 is on view.
  graph::SetVisualPage(gfx::CurrentPage());
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  BuildTitlePanel();
  graph::ClearViewPort();
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  graph::SetVisualPage(gfx::CurrentPage());

  LastMenuItem() = 1;
  MonthFileName() = {};
  TunePending() = kTuneToPlay;
  platform::DosFile monthFile;
  if (startMonth) OpenStartMonth(monthFile, *startMonth);
  RunMainLoop(monthFile);

  ShowClosingScreen();
  PauseForKey();
  ItemImageBuffer() = {};
  TitlePanelImage() = {};
  graph::CloseGraph();
  return 0;
}

}  // namespace shell
