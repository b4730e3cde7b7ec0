/*
 * Shows a month as a grid of days with a preview of the day under the cursor, and runs its own key
 * loop until a day is chosen or the page is left. A month is read whole into memory before it is
 * shown, so moving the cursor reads no file and redraws just two cells and the preview, while
 * changing the month loads and redraws everything. The grid follows the calendar's length of the
 * month, but the file may hold fewer days, so day records are looked up through DayOf, which gives
 * null for a missing one.
 */
#include "monthlog/calendar_page.h"

#include <algorithm>
#include <array>
#include <string>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/calendar_texts.h"
#include "monthlog/day_texts.h"
#include "monthlog/month_folder.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace monthlog {
namespace {

using namespace platform::keys;

constexpr std::uint8_t kGridColour = 3;
constexpr int kCellWidth = 88, kCellHeight = 26;
// The grid spans x 12 to 12 + 7 * 88 = 628 and y 62 to 62 + 6 * 26 = 218, which ends just above
// the preview at 220. A change to a cell's size has to keep both within the screen.
constexpr int kGridLeft = 12, kGridTop = 62, kWeekdayY = 44;
// A month of 31 days that starts in the last column ends at index 6 + 30 = 36, and 36 / 7 = 5 is
// the sixth row.
constexpr int kWeeks = 6;
constexpr int kPreviewTop = 220, kPreviewBottom = 312;
constexpr std::array<std::int16_t, 3> kPreviewY = {232, 260, 288};
constexpr std::int16_t kPreviewTextX = 108;
// With cells 8 pixels wide this is (628 - 108) / 8 = 65, so an entry ends at the grid's right
// edge.
constexpr std::size_t kPreviewCells = (628 - kPreviewTextX) / 8;

// `days` is the length of the month in the calendar, while `pages.days` holds what the file gave
// and can be shorter.
struct ShownMonth {
  MonthKey month;
  int days = 0;
  MonthPages pages;
  std::optional<int> today;  // when this is the current month
};

// Empty when the month's file cannot be read, which callers treat as no such month to show.
std::optional<ShownMonth> LoadMonth(MonthKey month) {
  const gfx::ByteString<130> name = MonthFileNameOf(month);
  std::optional<MonthPages> pages = ReadMonthForLooking(
      std::string_view(reinterpret_cast<const char*>(name.bytes.data()), name.size()), DaysIn(month));
  if (!pages) return std::nullopt;
  ShownMonth shown{month, DaysIn(month), std::move(*pages), std::nullopt};
  if (ThisMonth() == month) shown.today = TodaysDay();
  return shown;
}

// Days count from 1 and the records from 0. The pointer leads into `shown` and must not be kept
// once another month replaces it.
const LookedDay* DayOf(const ShownMonth& shown, int day) {
  if (day < 1 || static_cast<std::size_t>(day) > shown.pages.days.size()) return nullptr;
  return &shown.pages.days[static_cast<std::size_t>(day - 1)];
}

struct Cell {
  std::int16_t x, y;
};
// The weekday of the 1st shifts all days. If it is 3, day 10 has index 3 + 9 = 12, thus column 5
// and row 1, at x = 12 + 440 = 452 and y = 62 + 26 = 88.
Cell CellOf(const ShownMonth& shown, int day) {
  const int index = WeekdayOf(shown.month, 1) + day - 1;
  return {static_cast<std::int16_t>(kGridLeft + kCellWidth * (index % 7)),
          static_cast<std::int16_t>(kGridTop + kCellHeight * (index / 7))};
}

// The drawing colour is put back, but the fill style stays at solid colour 0, so a caller that
// fills afterwards sets its own, as DrawCell does for its mark.
void Erase(int x1, int y1, int x2, int y2) {
  const int colour = graph::GetColor();
  graph::SetFillStyle(graph::kSolidFill, 0);
  graph::Bar(x1, y1, x2, y2);
  graph::SetColor(colour);
}

// One day's cell: its number, and a mark with the count of filled slots, or "?" when
// the file lacks the day or holds it damaged. The cursor's cell is filled, its texts
// in the background colour, so that it shows the same way on both displays.
void DrawCell(const ShownMonth& shown, int day, bool cursor) {
  const Cell cell = CellOf(shown, day);
  // Stays one pixel inside the grid lines, so a single cell can be redrawn without damaging them,
  // and removes the cursor's fill when the cursor moves away.
  Erase(cell.x + 1, cell.y + 1, cell.x + kCellWidth - 1, cell.y + kCellHeight - 1);
  if (cursor) {
    gfx::SetDrawColor(14);
    gfx::FilledPanel(cell.x + 2, cell.y + 2, cell.x + kCellWidth - 2, cell.y + kCellHeight - 2);
  } else if (shown.today == day) {
    gfx::SetDrawColor(10);
    gfx::Frame(cell.x + 2, cell.y + 2, cell.x + kCellWidth - 2, cell.y + kCellHeight - 2);
  }
  const auto text = [cursor](std::uint8_t colour) {
    if (cursor) {
      gfx::SetColorBlack();
    } else {
      gfx::SetDrawColor(colour);
    }
  };
  text(15);
  gfx::DrawText(static_cast<std::int16_t>(cell.x + 8), static_cast<std::int16_t>(cell.y + 6),
                gfx::AsciiBytes(std::to_string(day)));
  const LookedDay* looked = DayOf(shown, day);
  // One damaged slot is enough for the question mark, which then replaces the count. A sound day
  // with no filled slots shows just its number.
  if (!looked || looked->damagedSlots) {
    text(12);
    gfx::DrawText(static_cast<std::int16_t>(cell.x + 58), static_cast<std::int16_t>(cell.y + 6), gfx::AsciiBytes("?"));
  } else if (const int filled = FilledSlots(*looked); filled > 0) {
    text(14);
    graph::SetFillStyle(graph::kSolidFill, graph::GetColor());
    graph::Bar(cell.x + 48, cell.y + 11, cell.x + 53, cell.y + 16);
    gfx::DrawText(static_cast<std::int16_t>(cell.x + 58), static_cast<std::int16_t>(cell.y + 6),
                  gfx::AsciiBytes(std::to_string(filled)));
  }
  gfx::SetColorWhite();
}

// The longest start of an entry that stays within `cells` cells.
std::span<const std::uint8_t> FittingStart(std::span<const std::uint8_t> entry, std::size_t cells) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    // Only bytes that advance use up a cell, so the cut falls before the first one too many and
    // marks that take no width stay with their letter. For 2 cells, letter, mark, letter, mark,
    // letter gives the first 4 bytes.
    if (gfx::Advance(entry[i]) > 0 && ++used > cells) return entry.first(i);
  }
  return entry;
}

// The first entries of the day under the cursor, with their slots' times.
void DrawPreview(const ShownMonth& shown, int day) {
  // Clears the whole area first, since the new day may fill fewer lines than the last one.
  Erase(6, kPreviewTop, 633, kPreviewBottom);
  const LookedDay* looked = DayOf(shown, day);
  if (!looked) {
    gfx::SetDrawColor(12);
    gfx::DrawText(kPreviewTextX, kPreviewY[0], texts::kDayNotInFile);
    gfx::SetColorWhite();
    return;
  }
  std::size_t line = 0;
  for (int s = 1; s <= kSlotCount && line < kPreviewY.size(); ++s) {
    const SlotEntry& entry = looked->record.slots[static_cast<std::size_t>(s - 1)];
    // Bit s - 1 belongs to slot s, so slot 3 is tested with the mask 4.
    const bool damaged = looked->damagedSlots & (1u << (s - 1));
    // Skipped slots use no line, so the preview shows the first three slots that have something to
    // show, not slots 1 to 3. A damaged slot counts even when its entry is empty.
    if (entry.empty() && !damaged) continue;
    gfx::ByteString<130> from, to;
    GetSlotLabels(static_cast<std::int16_t>(s), from, to);
    gfx::ByteString<160> times(from.view());
    times.Append(gfx::AsciiBytes("-"));
    times.Append(to.view());
    gfx::SetDrawColor(11);
    gfx::DrawText(12, kPreviewY[line], times);
    if (damaged) {
      gfx::SetDrawColor(12);
      gfx::DrawText(kPreviewTextX, kPreviewY[line], texts::kSlotUnreadable);
    } else {
      gfx::SetDrawColor(14);
      gfx::DrawText(kPreviewTextX, kPreviewY[line], FittingStart(entry.view(), kPreviewCells));
    }
    ++line;
  }
  if (line == 0) {
    gfx::SetDrawColor(7);
    gfx::DrawText(kPreviewTextX, kPreviewY[0], texts::kNoEntries);
  }
  gfx::SetColorWhite();
}

void DrawCalendarScreen(const ShownMonth& shown, int cursor) {
  // The screen is built on the active page and becomes visible only with SetVisualPage at the end.
  // After that both are the same page, so the later redraws of single cells appear at once.
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  gfx::SetBackground(1);
  gfx::SetDrawColor(kGridColour);
  gfx::ClearWorkArea();

  gfx::SetDrawColor(kGridColour);
  gfx::FilledPanel(4, 2, 635, 34);
  gfx::SetColorBlack();
  gfx::DrawText(14, 14, texts::kCalendarTitle);
  gfx::ByteString<160> heading(texts::kPromptMonth.view());
  heading.Append(MonthCodes[static_cast<std::size_t>(shown.month.month - 1)].name);
  heading.Append(texts::kHeaderYear.view());
  // The offset is added for display only; the month key keeps its own year for file names and
  // comparisons.
  heading.Append(gfx::AsciiBytes(std::to_string(shown.month.year + kEraOffset)));
  gfx::DrawText(gfx::CentreX(heading.view()), 14, heading);

  gfx::SetDrawColor(14);
  for (int c = 0; c < 7; ++c) {
    const auto& name = texts::kWeekdayAbbreviations[static_cast<std::size_t>(c)];
    const int cells = static_cast<int>(gfx::CountedCells(name.view()));
    // Centres the name by its cells, not its bytes: 3 cells take 24 pixels, leaving (88 - 24) / 2
    // = 32 on the left.
    gfx::DrawText(static_cast<std::int16_t>(kGridLeft + kCellWidth * c + (kCellWidth - 8 * cells) / 2), kWeekdayY,
                  name);
  }
  gfx::SetDrawColor(kGridColour);
  const int bottom = kGridTop + kCellHeight * kWeeks;
  for (int c = 0; c <= 7; ++c) graph::Line(kGridLeft + kCellWidth * c, kGridTop, kGridLeft + kCellWidth * c, bottom);
  for (int r = 0; r <= kWeeks; ++r)
    graph::Line(kGridLeft, kGridTop + kCellHeight * r, kGridLeft + kCellWidth * 7, kGridTop + kCellHeight * r);

  for (int day = 1; day <= shown.days; ++day) DrawCell(shown, day, day == cursor);
  DrawPreview(shown, cursor);
  gfx::SetDrawColor(kGridColour);
  gfx::MessageBox(static_cast<std::int16_t>(texts::kCalendarLegendCells), 4, 315, 635, 345,
                  texts::kCalendarLegend.view());
  gfx::SetColorWhite();
  graph::SetVisualPage(gfx::CurrentPage());
}

}  // namespace

// Gives the chosen day, or nothing when the user presses Esc, the file name stands for no month,
// or that month cannot be read.
std::optional<BrowserPlace> CalendarPage(const BrowserPlace& from) {
  const std::optional<MonthKey> start = MonthOfFileName(from.fileName.view());
  if (!start) return std::nullopt;
  std::optional<ShownMonth> shown = LoadMonth(*start);
  if (!shown) return std::nullopt;
  // Turns the browser's index into a day number and keeps it within the month: index 30 becomes
  // day 31, or 30 in a month of 30 days.
  int cursor = std::clamp(from.dayIndex + 1, 1, shown->days);
  DrawCalendarScreen(*shown, cursor);

  for (;;) {
    const auto key = static_cast<std::uint8_t>(platform::ReadKey());
    if (key == kEsc) return std::nullopt;
    if (key == kEnter) {
      // A day the file does not hold cannot be shown in the browser.
      if (DayOf(*shown, cursor))
        return BrowserPlace{MonthFileNameOf(shown->month), static_cast<std::int16_t>(cursor - 1)};
      gfx::AlertBeep();
      continue;
    }
    if (key != kExtended) continue;
    // An extended key arrives as two reads. The second must be taken here even if the key is not
    // used, or it would be read as a key of its own.
    const auto scan = static_cast<std::uint8_t>(platform::ReadKey());
    if (scan == kScanPgUp || scan == kScanPgDn) {
      const MonthKey other = scan == kScanPgUp ? PreviousMonth(shown->month) : NextMonth(shown->month);
      // Loaded into a separate variable so that a failure leaves the month on view and the cursor
      // untouched. A year outside 1000 to 9999 counts as a failure without a read.
      std::optional<ShownMonth> loaded = other.year >= 1000 && other.year <= 9999 ? LoadMonth(other) : std::nullopt;
      if (!loaded) {
        gfx::AlertBeep();
        continue;
      }
      shown = std::move(loaded);
      // From day 31 a month of 30 days puts the cursor on 30, and it stays at 30 when a longer
      // month follows.
      cursor = std::min(cursor, shown->days);
      DrawCalendarScreen(*shown, cursor);
      continue;
    }
    int moved = cursor;
    if (scan == kScanLeft) moved = cursor - 1;
    if (scan == kScanRight) moved = cursor + 1;
    if (scan == kScanUp) moved = cursor - 7;
    if (scan == kScanDown) moved = cursor + 7;
    // Any other key leaves `moved` unchanged and ends here, as does a step out of the month: down
    // from day 28 of a 31-day month would be 35 and is ignored, without wrapping.
    if (moved == cursor || moved < 1 || moved > shown->days) continue;
    // The old cell is drawn plain while `cursor` still names it; otherwise two cells would look
    // selected.
    DrawCell(*shown, cursor, false);
    cursor = moved;
    DrawCell(*shown, cursor, true);
    DrawPreview(*shown, cursor);
  }
}

}  // namespace monthlog
