#include "help/help.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "critical/critical_error.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "help/texts.h"
#include "platform/keyboard.h"
#include "platform/key_codes.h"
#include "platform/machine.h"

namespace help {
namespace {

using platform::Io;

// The help subsystem's file variable, kept for the whole run of the machine's program.
struct HelpFileState {
  platform::DosFile file;
};
platform::DosFile& HelpFile() { return platform::CurrentMachine().part<HelpFileState>().file; }

enum class Action { None, Quit, First, Last, Previous, Next, Stay };

using namespace platform::keys;

// The character decides first and a matching scan code overrides it, so keypad keys
// act by their position whatever Num Lock makes them type.
Action ActionOf(gfx::KeyRecord key) {
  Action action = Action::None;
  if (key.ascii == kEnter) action = Action::Next;
  if (key.ascii == kEsc) action = Action::Quit;
  switch (key.scan) {
    case kScanHome: action = Action::First; break;
    case kScanEnd: action = Action::Last; break;
    case kScanPgUp: action = Action::Previous; break;
    case kScanPgDn: action = Action::Next; break;
    default: break;
  }
  return action;
}

// The Enter button of the missing-file and closing boxes, its edge framed in the
// panel's field colour.
void DrawBoxEnterButton(int frameColour, int labelColour) {
  gfx::KeyButton({230, 171, 280, 195}, texts::kEnterLabel.view(), labelColour, frameColour);
}

void DrawCentred(std::int16_t y, std::span<const std::uint8_t> text) { gfx::DrawText(gfx::CentreX(text), y, text); }

void ShowMissingFileBox() {
  gfx::AlertBeep();
  gfx::LayeredPanel({170, 100, 470, 225}, 8, 7, 0, 5);
  gfx::SetDrawColor(14);
  DrawCentred(123, texts::kMissingLine1.view());
  DrawCentred(148, texts::kMissingLine2.view());
  DrawBoxEnterButton(5, 0);
  gfx::SetDrawColor(15);
  gfx::DrawText(283, 175, texts::kEnterCaption);
  platform::WaitForCharacter(kEnter);
}

void ShowClosingBox() {
  gfx::LayeredPanel({190, 120, 450, 225}, 3, 11, 0, 7);
  gfx::SetDrawColor(14);
  DrawCentred(145, texts::kClosingLine.view());
  DrawBoxEnterButton(7, 1);
  gfx::SetDrawColor(9);
  gfx::DrawText(283, 175, texts::kEnterCaption);
  do {
    gfx::ReadBiosKey();
  } while (gfx::LastKey().ascii != kEnter);
}

void DrawPageScreen(const HelpPage& page, int pageIndex, std::uint8_t colour) {
  gfx::ByteString<kLineCapacity> pageText(texts::kPageLabel.view());
  const std::string number = std::to_string(pageIndex + 1);
  pageText.Append(gfx::AsciiBytes(number));

  gfx::SetDrawColor(colour);
  gfx::ClearWorkArea();
  gfx::SetBackground(5);
  gfx::SetDrawColor(colour);
  gfx::FilledPanel({4, 2, 635, 33});
  gfx::SetColorBlack();
  gfx::DrawText(19, 15, texts::kViewerTitle);
  gfx::DrawText(565, 15, pageText);
  gfx::SetDrawColor(colour);
  DrawHelpPage(page);
  gfx::SetDrawColor(colour);
  DrawKeyLegendBar(texts::kKeyLegendCells, gfx::kHintBar, texts::kKeyLegend.view());
}

void OpenForPaging(platform::DosFile& file) {
  if (file.IsOpen()) file.Close(Io::Unchecked);
  file.Reset(kHelpPageBytes, platform::FileAccess::ReadOnly, Io::Unchecked);
}

// Back to the first record without any error test: a failed opening leaves the file
// closed, which ends the paging.
void Rewind(platform::DosFile& file) {
  OpenForPaging(file);
  platform::IoResult();
}

// Whole pages, and a shorter trailing part as one more; at most as many as the page
// index can count.
int CountPages(platform::DosFile& file) {
  std::int64_t pages = file.FileSize(Io::Unchecked);
  file.Seek(pages, Io::Unchecked);
  if (!file.Eof(Io::Unchecked)) ++pages;
  file.Seek(0, Io::Unchecked);
  platform::IoResult();
  return static_cast<int>(std::min<std::int64_t>(pages, std::numeric_limits<std::int16_t>::max()));
}

// A short or failed read leaves the lines it did not reach empty.
void ReadPage(platform::DosFile& file, int pageIndex, HelpPage& page) {
  page = HelpPage{};
  file.Seek(pageIndex, Io::Unchecked);
  file.Read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(&page), sizeof page), 1, Io::Unchecked);
  platform::IoResult();
}

}  // namespace

void ShowHelp() {
  gfx::SetScreenViewPort();
  gfx::SetDrawColor(15);
  if (AskHelpPrompt() == HelpChoice::Open) RunHelpViewer(HelpFile());
}

HelpChoice AskHelpPrompt() {
  gfx::AlertBeep();
  gfx::LayeredPanel({170, 110, 470, 250}, 7, 15, 0, 6);
  gfx::SetDrawColor(13);
  gfx::DrawText(gfx::CentreXForCount(22) - 1, 139, texts::kPromptHeading);
  gfx::SetDrawColor(15);
  gfx::DrawText(gfx::CentreXForCount(22), 140, texts::kPromptHeading);
  gfx::KeyButton({230, 176, 280, 200}, texts::kEnterLabel.view());
  gfx::SetDrawColor(11);
  gfx::DrawText(283, 180, texts::kPromptOpenCaption);
  gfx::KeyButton({230, 206, 280, 230}, texts::kEscLabel.view());
  gfx::SetDrawColor(11);
  gfx::DrawText(283, 210, texts::kPromptBackCaption);
  gfx::SetColorWhite();
  for (;;) {
    std::uint8_t key = platform::ReadCharacterKey();
    if (key == kEsc) return HelpChoice::Back;
    if (key == kEnter) return HelpChoice::Open;
  }
}

bool HelpFileOpens(platform::DosFile& file) {
  file.Reset(kHelpPageBytes, platform::FileAccess::ReadOnly, Io::Unchecked);
  return platform::IoResult() == 0;
}

void RunHelpViewer(platform::DosFile& file) {
  const auto colour = static_cast<std::uint8_t>(graph::GetColor());
  file.AssignDataFile(kHelpFileName);
  if (!HelpFileOpens(file)) {
    ShowMissingFileBox();
    return;
  }
  for (;;) {
    OpenForPaging(file);
    if (platform::IoResult() == 0) break;
    if (critical::RetryAbortPrompt() != 'R') return;
  }
  const int pageCount = CountPages(file);

  // The end test looks at the read position, not at the page index: moving on from
  // the last page reads nothing more and so ends the paging.
  HelpPage page;
  int pageIndex = 0;
  Action action = Action::None;
  while (!file.Eof(Io::Unchecked) && action != Action::Quit && pageIndex < pageCount) {
    if (action != Action::Stay) {
      ReadPage(file, pageIndex, page);
      DrawPageScreen(page, pageIndex, colour);
    }
    do {
      gfx::ReadBiosKey();
      action = ActionOf(gfx::LastKey());
    } while (action == Action::None);

    switch (action) {
      case Action::Next: ++pageIndex; break;
      case Action::First:
        if (pageIndex == 0) {
          action = Action::Stay;
        } else {
          Rewind(file);
          pageIndex = 0;
        }
        break;
      case Action::Last: pageIndex = pageCount - 1; break;
      case Action::Previous:
        // On the first page there is nothing before it, also when it is the last one;
        // the page stays, and on a file of one page that ends the paging as Home does.
        if (pageIndex == 0) {
          action = Action::Stay;
        } else if (pageIndex == pageCount - 1) {
          Rewind(file);
          pageIndex = pageCount - 2;
        } else {
          --pageIndex;
        }
        break;
      default: break;
    }
  }
  platform::IoResult();
  file.Close(Io::Unchecked);
  platform::IoResult();
  ShowClosingBox();
}

void DrawHelpPage(const HelpPage& page) {
  for (std::size_t i = 0; i < kLinesPerPage; ++i) {
    gfx::DrawText(19, static_cast<std::int16_t>(45 + 28 * i), page.lines[i]);
  }
}

void DrawKeyLegendBar(int cells, gfx::Rect r, std::span<const std::uint8_t> text) {
  gfx::SetDrawColor(static_cast<std::uint8_t>(graph::GetColor()));
  gfx::StateSaver saved;  // the bar's colour, after the colour rule
  gfx::FilledPanel(r);
  gfx::SetColorBlack();
  gfx::DrawText(gfx::CentreXForCount(static_cast<std::int16_t>(cells)), static_cast<std::int16_t>(r.y1 + 10), text);
}

}  // namespace help
