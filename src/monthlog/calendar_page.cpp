/*
 * Shows one month file as a calendar grid and runs the key loop that moves a cursor over it. A
 * month is loaded whole into a ShownMonth, and the grid, the day cells and the preview are all
 * drawn from that one value. A jump to another month replaces the value and redraws the screen,
 * while an arrow key repaints only two cells and the preview. The loop ends with the chosen day as
 * a BrowserPlace or with nothing, and it writes no file.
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
constexpr int kCellWidth = 88, kCellHeight = 24;
constexpr int kGridLeft = 12, kGridTop = 62, kWeekdayY = 44;
// Six rows hold the longest case: a month of 31 days starting in column 6 ends at index 6 + 30 =
// 36, which is row 5 counted from 0.
constexpr int kWeeks = 6;
constexpr std::int16_t kLegendY = 211;
constexpr int kPreviewTop = 228, kPreviewBottom = 312;
constexpr std::array<std::int16_t, 3> kPreviewY = {236, 262, 288};

// Columns count from 0 with Sunday first, so 0 is Sunday and 6 is Saturday, in the order of
// kWeekdayAbbreviations.
bool IsWeekend(int column) { return column == 0 || column == 6; }
constexpr std::int16_t kPreviewTextX = 108;
// Cells are 8 pixels wide and 628 is the grid's right edge (12 + 7 * 88), so a preview line has
// room for (628 - 108) / 8 = 65 of them.
constexpr std::size_t kPreviewCells = (628 - kPreviewTextX) / 8;

struct ShownMonth {
  MonthKey month;
  // The calendar's count of days; the file may hold fewer, so a day within this range can still be
  // missing from `pages`.
  int days = 0;
  MonthPages pages;
  std::optional<int> today;  // when this is the current month
};

// Gives nothing when the file cannot be read. `today` is set only if the current month is this
// one, so elsewhere it stays empty and compares equal to no day.
std::optional<ShownMonth> LoadMonth(MonthKey month) {
  const gfx::ByteString<130> name = MonthFileNameOf(month);
  std::optional<MonthPages> pages = ReadMonthForLooking(
      std::string_view(reinterpret_cast<const char*>(name.bytes.data()), name.size()), DaysIn(month));
  if (!pages) return std::nullopt;
  ShownMonth shown{month, DaysIn(month), std::move(*pages), std::nullopt};
  if (ThisMonth() == month) shown.today = TodaysDay();
  return shown;
}

// The nearest month before (step -1) or after `from` whose file exists and reads.
std::optional<ShownMonth> NearestMonth(MonthKey from, int step) {
  // The search takes the first match, so it relies on the list running from the oldest month to
  // the newest; reversed, it gives the closest earlier month first.
  std::vector<MonthKey> months = MonthFilesInFolder();
  if (step < 0) std::ranges::reverse(months);
  for (const MonthKey month : months) {
    if (step < 0 ? month >= from : month <= from) continue;
    // A month that does not load is passed over and the next one in the same direction is tried.
    if (std::optional<ShownMonth> loaded = LoadMonth(month)) return loaded;
  }
  return std::nullopt;
}

// Null when the file holds no such day; callers must test it. Day 1 is element 0. The pointer
// leads into `shown` and is good only as long as that month stays loaded.
const LookedDay* DayOf(const ShownMonth& shown, int day) {
  if (day < 1 || static_cast<std::size_t>(day) > shown.pages.days.size()) return nullptr;
  return &shown.pages.days[static_cast<std::size_t>(day - 1)];
}

struct Cell {
  std::int16_t x, y;
};
// Days run on from the weekday of the 1st. If that is column 3, day 15 has index 3 + 14 = 17, so
// column 3 and row 2, at x = 12 + 264 = 276 and y = 62 + 48 = 110.
Cell CellOf(const ShownMonth& shown, int day) {
  const int index = WeekdayOf(shown.month, 1) + day - 1;
  return {static_cast<std::int16_t>(kGridLeft + kCellWidth * (index % 7)),
          static_cast<std::int16_t>(kGridTop + kCellHeight * (index / 7))};
}

void Erase(gfx::Rect r) {
  graph::SetFillStyle(graph::kSolidFill, 0);
  graph::Bar(r.x1, r.y1, r.x2, r.y2);
}

// The mark of a day with entries, beside its count.
void DrawMark(int x, int y) {
  // The mark takes the current drawing colour, so callers set that first. The fill style has to be
  // set here because Erase leaves it at colour 0.
  graph::SetFillStyle(graph::kSolidFill, graph::GetColor());
  graph::Bar(x, y + 5, x + 5, y + 10);
}

// One day's cell: its number, and a mark with the count of filled slots, or "?" when
// the file lacks the day or holds it damaged. The cursor's cell is filled, its texts
// in the background colour, and today's has a frame three pixels wide, so that both
// show the same way on both displays; a weekend's number is red.
void DrawCell(const ShownMonth& shown, int day, bool cursor) {
  const Cell cell = CellOf(shown, day);
  const int x2 = cell.x + kCellWidth - 2, y2 = cell.y + kCellHeight - 2;
  // Erasing starts and ends one pixel inside the cell, which keeps the grid lines; DrawCell can
  // therefore repaint a single day without redrawing the grid.
  Erase({cell.x + 1, cell.y + 1, cell.x + kCellWidth - 1, cell.y + kCellHeight - 1});
  if (cursor) {
    gfx::SetDrawColor(14);
    gfx::FilledPanel({cell.x + 2, cell.y + 2, x2, y2});
  }
  if (shown.today == day) {
    if (cursor) {
      gfx::SetColorBlack();
    } else {
      gfx::SetDrawColor(10);
    }
    // Under the cursor the frame begins two pixels further in, so that a rim of the fill stays
    // visible around the black lines.
    for (int inset = cursor ? 2 : 0; inset <= (cursor ? 3 : 2); ++inset)
      gfx::Frame({cell.x + 2 + inset, cell.y + 2 + inset, x2 - inset, y2 - inset});
  }
  // On the cursor's fill every text is black, whatever colour is asked for; the colours count only
  // on a plain cell.
  const auto text = [cursor](std::uint8_t colour) {
    if (cursor) {
      gfx::SetColorBlack();
    } else {
      gfx::SetDrawColor(colour);
    }
  };
  text(IsWeekend((WeekdayOf(shown.month, 1) + day - 1) % 7) ? 12 : 15);
  gfx::DrawText(static_cast<std::int16_t>(cell.x + 8), static_cast<std::int16_t>(cell.y + 6),
                gfx::AsciiBytes(std::to_string(day)));
  const LookedDay* looked = DayOf(shown, day);
  // One damaged slot is enough to replace the count with "?", though the preview still lists the
  // day's readable entries. A whole day without entries gets neither.
  if (!looked || looked->damagedSlots) {
    text(12);
    gfx::DrawText(static_cast<std::int16_t>(cell.x + 58), static_cast<std::int16_t>(cell.y + 6), gfx::AsciiBytes("?"));
  } else if (const int filled = FilledSlots(*looked); filled > 0) {
    text(14);
    DrawMark(cell.x + 48, cell.y + 6);
    gfx::DrawText(static_cast<std::int16_t>(cell.x + 58), static_cast<std::int16_t>(cell.y + 6),
                  gfx::AsciiBytes(std::to_string(filled)));
  }
  gfx::SetColorWhite();
}

// The longest start of an entry that stays within `cells` cells.
std::span<const std::uint8_t> FittingStart(std::span<const std::uint8_t> entry, std::size_t cells) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    // Only bytes that advance use up a cell, and the cut falls just before the first one too many.
    // Marks with no advance thus stay with their letter: with 2 cells and advances 8, 0, 8, 0, 8
    // the first four bytes are kept.
    if (gfx::Advance(entry[i]) > 0 && ++used > cells) return entry.first(i);
  }
  return entry;
}

// The first entries of the day under the cursor, with their slots' times.
void DrawPreview(const ShownMonth& shown, int day) {
  // The whole area is wiped first, since a cursor move calls this without clearing the screen and
  // the last day may have filled more lines.
  Erase({6, kPreviewTop, 633, kPreviewBottom});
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
    // Bit s - 1 stands for slot s, so slot 3 is tested with 1 << 2 = 4. A damaged slot gets a line
    // even when its entry is empty.
    const bool damaged = looked->damagedSlots & (1u << (s - 1));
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
    // Counts lines drawn, not slots passed: skipped slots leave no gap, and the loop stops once
    // the three lines are used.
    ++line;
  }
  if (line == 0) {
    gfx::SetDrawColor(7);
    gfx::DrawText(kPreviewTextX, kPreviewY[0], texts::kNoEntries);
  }
  gfx::SetColorWhite();
}

// One line under the grid: the mark and its count, the "?", today's frame.
void DrawLegend() {
  std::int16_t x = kGridLeft;
  gfx::SetDrawColor(14);
  DrawMark(x, kLegendY);
  gfx::DrawText(static_cast<std::int16_t>(x + 10), kLegendY, gfx::AsciiBytes("3"));
  gfx::SetDrawColor(7);
  gfx::DrawText(static_cast<std::int16_t>(x + 26), kLegendY, texts::kLegendCount);
  // Each following item starts two cells after the text before it. The width is taken in counted
  // cells, not bytes, because some characters take no cell of their own.
  x = static_cast<std::int16_t>(x + 26 + 8 * (gfx::CountedCells(texts::kLegendCount.view()) + 2));
  gfx::SetDrawColor(12);
  gfx::DrawText(x, kLegendY, gfx::AsciiBytes("?"));
  gfx::SetDrawColor(7);
  gfx::DrawText(static_cast<std::int16_t>(x + 16), kLegendY, texts::kLegendUnknown);
  x = static_cast<std::int16_t>(x + 16 + 8 * (gfx::CountedCells(texts::kLegendUnknown.view()) + 2));
  gfx::SetDrawColor(10);
  // The sample frame reaches from y = 208 to 224, between the grid's last line at 206 and the
  // preview's top at 228.
  for (int inset = 0; inset <= 2; ++inset)
    gfx::Frame({x + inset, kLegendY - 3 + inset, x + 23 - inset, kLegendY + 13 - inset});
  gfx::SetDrawColor(7);
  gfx::DrawText(static_cast<std::int16_t>(x + 32), kLegendY, texts::kLegendToday);
  gfx::SetColorWhite();
}

void DrawCalendarScreen(const ShownMonth& shown, int cursor) {
  // The screen is built on the page made active here and put on view only by the last call, so the
  // user does not see it half drawn. Afterwards the active page is also the one on view, which
  // lets the key loop repaint cells directly.
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  gfx::SetBackground(1);
  gfx::SetDrawColor(kGridColour);
  gfx::ClearWorkArea();

  gfx::SetDrawColor(kGridColour);
  gfx::FilledPanel(gfx::kTitleBarArea);
  gfx::SetColorBlack();
  gfx::DrawText(14, 14, texts::kCalendarTitle);
  gfx::ByteString<160> heading(texts::kPromptMonth.view());
  heading.Append(MonthCodes[static_cast<std::size_t>(shown.month.month - 1)].name);
  heading.Append(texts::kHeaderYear.view());
  heading.Append(gfx::AsciiBytes(std::to_string(shown.month.year + kEraOffset)));
  gfx::DrawText(gfx::CentreX(heading.view()), 14, heading);

  for (int c = 0; c < 7; ++c) {
    const auto& name = texts::kWeekdayAbbreviations[static_cast<std::size_t>(c)];
    const int cells = static_cast<int>(gfx::CountedCells(name.view()));
    // The weekend's names stand on a band of their own.
    if (IsWeekend(c)) {
      gfx::SetDrawColor(12);
      gfx::FilledPanel(
          {kGridLeft + kCellWidth * c + 2, kWeekdayY - 4, kGridLeft + kCellWidth * (c + 1) - 2, kGridTop - 3});
      gfx::SetColorBlack();
    } else {
      gfx::SetDrawColor(14);
    }
    // Centres the name by its cells: two cells leave (88 - 16) / 2 = 36 pixels on the left.
    gfx::DrawText(static_cast<std::int16_t>(kGridLeft + kCellWidth * c + (kCellWidth - 8 * cells) / 2), kWeekdayY,
                  name);
  }
  gfx::SetDrawColor(kGridColour);
  const int bottom = kGridTop + kCellHeight * kWeeks;
  for (int c = 0; c <= 7; ++c) graph::Line(kGridLeft + kCellWidth * c, kGridTop, kGridLeft + kCellWidth * c, bottom);
  for (int r = 0; r <= kWeeks; ++r)
    graph::Line(kGridLeft, kGridTop + kCellHeight * r, kGridLeft + kCellWidth * 7, kGridTop + kCellHeight * r);

  for (int day = 1; day <= shown.days; ++day) DrawCell(shown, day, day == cursor);
  DrawLegend();
  DrawPreview(shown, cursor);
  gfx::SetDrawColor(kGridColour);
  gfx::MessageBox(static_cast<std::int16_t>(texts::kCalendarLegendCells), gfx::kHintBar, texts::kCalendarLegend.view());
  gfx::SetColorWhite();
  graph::SetVisualPage(gfx::CurrentPage());
}

}  // namespace

std::optional<BrowserPlace> CalendarPage(const BrowserPlace& from) {
  const std::optional<MonthKey> start = MonthOfFileName(from.fileName.view());
  if (!start) return std::nullopt;
  std::optional<ShownMonth> shown = LoadMonth(*start);
  if (!shown) return std::nullopt;
  // `dayIndex` counts from 0 and the cursor from 1. Clamping keeps an index outside the month on a
  // real day.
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
    // An extended key comes as two reads. The second must be taken here even for keys not handled,
    // or its scan code would be read as a key of its own on the next round.
    const auto scan = static_cast<std::uint8_t>(platform::ReadKey());
    if (scan == kScanPgUp || scan == kScanPgDn || scan == kScanF2) {
      // Loaded apart from `shown`, so that a failed jump only beeps and leaves the month and
      // cursor as they were.
      std::optional<ShownMonth> loaded;
      if (scan == kScanF2) {
        if (const std::optional<MonthKey> month = ThisMonth()) loaded = LoadMonth(*month);
      } else {
        loaded = NearestMonth(shown->month, scan == kScanPgUp ? -1 : 1);
      }
      if (!loaded) {
        gfx::AlertBeep();
        continue;
      }
      shown = std::move(loaded);
      // The cursor keeps its day number across months but not past the end: 31 becomes 30 in a
      // month of 30 days. F2 goes to today, and falls back to the old number if the date moved
      // into another month between the two readings of it.
      cursor = std::min(scan == kScanF2 ? shown->today.value_or(cursor) : cursor, shown->days);
      DrawCalendarScreen(*shown, cursor);
      continue;
    }
    int moved = cursor;
    if (scan == kScanLeft) moved = cursor - 1;
    if (scan == kScanRight) moved = cursor + 1;
    if (scan == kScanUp) moved = cursor - 7;
    if (scan == kScanDown) moved = cursor + 7;
    // Arrows stop at the month's ends and do not lead into the next month: from day 28 of 31, Down
    // would give 35 and is ignored. Unhandled scan codes leave `moved` unchanged and end here too.
    if (moved == cursor || moved < 1 || moved > shown->days) continue;
    // The old cell is repainted before the cursor changes, as DrawCell needs its day number to
    // remove the fill.
    DrawCell(*shown, cursor, false);
    cursor = moved;
    DrawCell(*shown, cursor, true);
    DrawPreview(*shown, cursor);
  }
}

}  // namespace monthlog
