/*
 * Builds the main menu on a hidden page, shows it, then alternates between the clock and the
 * keyboard until Enter, Esc or F1 gives a choice. The highlighted item is a local of RunMainMenu
 * during the loop and is stored in LastMenuItem(), so the next call starts on the same button.
 * Colour displays redraw a button to highlight it, while Hercules inverts its image and restores
 * it from ItemImageBuffer().
 */
#include "shell/main_menu.h"

#include <string>

#include <span>

#include "clock/clock.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/month_file.h"
#include "music/music.h"
#include "platform/timing.h"
#include "shell/shell_state.h"
#include "shell/texts.h"
#include "platform/key_codes.h"

namespace shell {
namespace {

using namespace platform::keys;

// The cell count goes to MessageBox along with the text, so a reworded hint needs its count
// changed too. The table below follows the order of items 1-4.
struct ItemHint {
  int cells = 0;
  std::span<const std::uint8_t> text;
};
constexpr std::array<ItemHint, 4> kItemHints{{
    {47, texts::kDayEntryHint.view()},
    {36, texts::kBrowserHint.view()},
    {38, texts::kOpenMonthHint.view()},
    {38, texts::kExitHint.view()},
}};

constexpr std::array<std::span<const std::uint8_t>, 7> kWeekdayNames{
    texts::kSunday.view(),   texts::kMonday.view(), texts::kTuesday.view(),  texts::kWednesday.view(),
    texts::kThursday.view(), texts::kFriday.view(), texts::kSaturday.view(),
};

// Items count from 1, so item 1 is entry 0 of the table. The number must be 1-4, as nothing is
// checked here.
const ItemSpan& SpanOf(std::uint16_t item) { return MenuItemSpans[item - 1]; }

// Drawn in whatever colour the buttons left: black on the grey faces, white on Hercules.
void DrawLabelRow() { gfx::DrawText(2, 46, texts::kMenuLabels); }

// The buffer holds one button at a time, so on Hercules the previous highlight must be removed
// before another is drawn; otherwise its plain image is lost.
void Highlight(std::uint16_t item) {
  const ItemSpan& span = SpanOf(item);
  if (gfx::MonoDisplay()) {
    // The button's own image, inverted: ItemImageBuffer() keeps it for the way back.
    graph::GetImage(span.left, kItemTop, span.right, kItemBottom - 1, ItemImageBuffer());
    graph::PutImage(span.left, kItemTop, ItemImageBuffer(), graph::kNotPut);
    return;
  }
  // The two edge colours are swapped against the plain button's 15 and 8, which makes it look
  // pressed. The labels are drawn again over the new face.
  gfx::BevelButton({span.left, kItemTop, span.right, kItemBottom}, 7, 8, 15);
  DrawLabelRow();
}

void RemoveHighlight(std::uint16_t item) {
  const ItemSpan& span = SpanOf(item);
  if (gfx::MonoDisplay()) {
    // Restores the image taken by Highlight, so the same item must be the one highlighted last.
    graph::PutImage(span.left, kItemTop, ItemImageBuffer(), graph::kCopyPut);
    return;
  }
  gfx::BevelButton({span.left, kItemTop, span.right, kItemBottom}, 7, 15, 8);
  DrawLabelRow();
}

// The order matters: the old button is restored while item still names it, and the hint is drawn
// for the new one.
void MoveHighlight(std::uint16_t& item, std::uint16_t next) {
  RemoveHighlight(item);
  item = next;
  Highlight(item);
  DrawItemHint(item);
}

// Appends the decimal digits of value, without leading zeros.
void AppendNumber(gfx::ByteString<160>& text, unsigned value) { text.Append(gfx::AsciiBytes(std::to_string(value))); }

}  // namespace

void FormatDate(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t weekday,
                gfx::ByteString<160>& dateText, gfx::ByteString<160>& dayText) {
  // Starting from empty lets a caller reuse dateText. With no month name both spaces remain,
  // giving "5  2538".
  dateText = {};
  AppendNumber(dateText, day);
  dateText.PushBack(' ');
  // The system date never gives another month; any other caller gets no name.
  if (month >= 1 && month <= 12) dateText.Append(monthlog::MonthCodes[month - 1].name);
  dateText.PushBack(' ');
  AppendNumber(dateText, year + 543u);
  if (weekday < kWeekdayNames.size()) dayText.Assign(kWeekdayNames[weekday]);
}

// Bar paints with the fill style, which is therefore switched to colour 0 for the call. The
// earlier fill style is not restored: it ends up solid in the drawing colour.
void EraseBox(gfx::Rect r) {
  const int colour = graph::GetColor();
  graph::SetFillStyle(graph::kSolidFill, 0);
  graph::Bar(r.x1, r.y1, r.x2, r.y2);
  graph::SetFillStyle(graph::kSolidFill, colour);
  gfx::SetDrawColor(static_cast<std::uint8_t>(colour));
}

// Ignores a number outside 1-4. Otherwise the drawing colour is white afterwards, so callers must
// set their own again.
void DrawItemHint(std::uint16_t item) {
  if (item < 1 || item > kItemHints.size()) return;
  const ItemHint& hint = kItemHints[item - 1];
  gfx::SetDrawColor(7);
  gfx::MessageBox(hint.cells, gfx::kHintBar, hint.text);
  gfx::SetColorWhite();
}

void DrawMenuScreen() {
  gfx::ClearView();

  gfx::SetColorWhite();
  gfx::SetDrawColor(7);
  gfx::DoubleFrame({0, 0, 639, 35});
  gfx::FilledPanel({4, 2, 635, 33});
  gfx::SetColorBlack();
  gfx::DrawText(15, 14, texts::kMonthFileCaption);
  gfx::DrawText(96, 14, MonthFileName());
  gfx::DrawText(513, 14, texts::kProgramCaption);

  for (const ItemSpan& span : MenuItemSpans) gfx::BevelButton({span.left, kItemTop, span.right, kItemBottom}, 7, 15, 8);
  DrawLabelRow();

  gfx::SetColorWhite();
  gfx::SetDrawColor(7);
  gfx::DoubleFrame({0, 66, 639, 347});

  const platform::DosDate date = platform::GetDate();
  gfx::ByteString<160> dateText, dayText;
  FormatDate(date.year, date.month, date.day, date.weekday, dateText, dayText);
  gfx::SetDrawColor(10);
  gfx::DrawText(10, 277, dayText);
  gfx::SetDrawColor(13);
  gfx::DrawText(10, 295, dateText);

  gfx::SetDrawColor(11);
  if (gfx::MonoDisplay()) {
    gfx::FramedButton(4, {550, 290, 586, 310}, gfx::AsciiBytes(" F1 "));
  } else {
    gfx::BevelButton({550, 290, 586, 315}, 7, 15, 8);
    gfx::SetColorBlack();
    gfx::DrawText(553, 295, gfx::AsciiBytes(" F1 "));
  }
  gfx::SetDrawColor(11);
  gfx::DrawText(588, 295, gfx::AsciiBytes("-Help"));

  DrawItemHint(LastMenuItem());
}

void RunMainMenu(std::uint8_t& choice) {
  choice = 0;
  // Built on the hidden page and shown complete.
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  gfx::SetScreenViewPort();
  graph::ClearViewPort();
  DrawMenuScreen();
  graph::PutImage(185, 110, TitlePanelImage(), graph::kCopyPut);
  graph::SetBkColor(1);
  // Only now does the finished page come into view; switching earlier would show the menu being
  // drawn.
  graph::SetVisualPage(gfx::CurrentPage());

  // RunProgram marks the tune as pending once, so it plays at the first menu, already on view, and
  // not on later returns.
  if (TunePending() == kTuneToPlay) {
    music::PlayTune(TuneSlowness());
    TunePending() = kTunePlayed;
  }

  std::uint16_t item = LastMenuItem();
  Highlight(item);
  gfx::ByteString<160> clockText;
  // Told apart by scan code, so the keypad arrows move the highlight with Num Lock on
  // and the digit keys choose nothing.
  do {
    // Set again on each round because a moved highlight ends in DrawItemHint, which leaves the
    // colour white.
    gfx::SetDrawColor(7);
    clockdisplay::RunClock(clockText, 260, 10);
    gfx::ReadBiosKey();
    switch (gfx::LastKey().scan) {
      case kScanF1:
        choice = kHelpChoice;
        LastMenuItem() = item;
        break;
      // The highlight wraps round: Left from item 1 goes to 4, and Right from item 4 goes to 1.
      case kScanLeft: MoveHighlight(item, item == 1 ? 4 : item - 1); break;
      case kScanRight: MoveHighlight(item, item == 4 ? 1 : item + 1); break;
      default: break;
    }
  } while (gfx::LastKey().ascii != kEnter && gfx::LastKey().ascii != kEsc && gfx::LastKey().scan != kScanF1);

  // The pressed button stays in colour; on Hercules the screen goes back to plain.
  if (gfx::MonoDisplay()) RemoveHighlight(item);
  if (gfx::LastKey().scan == kScanF1) choice = kHelpChoice;
  // Clears the corner with the F1 button and its caption before RunMainLoop opens the help.
  if (choice == kHelpChoice) EraseBox({530, 290, 627, 314});
  // Esc gives '4' whichever button is highlighted, but item itself is unchanged. If the user then
  // decides to stay, the menu reopens on the button they left.
  if (gfx::LastKey().ascii == kEsc) choice = kExitChoice;
  // Items become digit characters for RunMainLoop's switch: item 3 gives '3'.
  if (gfx::LastKey().ascii == kEnter) choice = static_cast<std::uint8_t>('0' + item);
  LastMenuItem() = item;
}

}  // namespace shell
