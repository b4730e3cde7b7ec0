/*
 * Lists the found slots twelve to a page and moves a bar over them until Enter gives back the
 * chosen index or Esc gives nothing. ResultsPage runs the key loop and keeps no page number: the
 * top line is worked out from the chosen one each time. A move to another page goes through
 * DrawResultsScreen, which redraws everything; a move within the page repaints two lines with
 * DrawLine. DrawEntry cuts long entries so that the match stays in view, counting in cells, since
 * bytes that do not move the pen take no room.
 */
#include "monthlog/results_page.h"

#include <algorithm>
#include <string>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/calendar_texts.h"
#include "monthlog/month_file.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace monthlog {
namespace {

using namespace platform::keys;

constexpr std::uint8_t kBarColour = 3;
constexpr std::size_t kRows = 12;
// The twelfth row stands at y = 264 and its bar ends at 281, clear of the unreadable-months line
// at kSkippedY.
constexpr int kFirstRowY = 44, kRowHeight = 20;
constexpr std::int16_t kDateX = 12, kTimeX = 124, kEntryX = 224;
// 404 pixels at 8 to a cell give 50 whole cells.
constexpr std::size_t kEntryCells = (628 - kEntryX) / 8;
constexpr std::size_t kCellsAfterFound = 4;
constexpr std::int16_t kSkippedY = 294;
constexpr std::size_t kTitleTextCells = 36;

void AppendNumber(gfx::ByteString<160>& text, int number) { text.Append(gfx::AsciiBytes(std::to_string(number))); }

// "20 ม.ค. 2567"
gfx::ByteString<160> DateText(const FoundSlot& slot) {
  gfx::ByteString<160> date;
  // The day index counts from 0 and the month from 1, so the day is raised for display and the
  // month lowered to index the table.
  AppendNumber(date, slot.dayIndex + 1);
  date.Append(gfx::AsciiBytes(" "));
  date.Append(texts::kMonthAbbreviations[static_cast<std::size_t>(slot.month.month - 1)].view());
  date.Append(gfx::AsciiBytes(" "));
  AppendNumber(date, slot.month.year + kEraOffset);
  return date;
}

gfx::ByteString<160> TimeText(const FoundSlot& slot) {
  gfx::ByteString<130> from, to;
  GetSlotLabels(slot.slot, from, to);
  gfx::ByteString<160> times(from.view());
  times.Append(gfx::AsciiBytes("-"));
  times.Append(to.view());
  return times;
}

std::size_t Cells(std::span<const std::uint8_t> text) { return gfx::CountedCells(text); }

// The first byte at or after `at` that moves the pen, so that a cut never leaves a
// mark without its letter.
std::size_t SpacingFrom(std::span<const std::uint8_t> entry, std::size_t at) {
  while (at < entry.size() && gfx::Advance(entry[at]) == 0) ++at;
  return at;
}

// The longest start of `text` within `cells` cells.
std::span<const std::uint8_t> Fitting(std::span<const std::uint8_t> text, std::size_t cells) {
  std::size_t used = 0;
  // The cut falls at the first pen-moving byte too many, so marks that follow the last letter that
  // fits stay with it.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (gfx::Advance(text[i]) > 0 && ++used > cells) return text.first(i);
  return text;
}

// The entry, cut to its cells with the found text in view, and the found text
// underlined.
void DrawEntry(std::int16_t y, std::span<const std::uint8_t> entry, std::span<const std::uint8_t> text) {
  const std::size_t at = PlaceInEntry(entry, text).value_or(0);
  // Held to what is left of the entry, so that the spans taken below stay within it.
  const std::size_t length = std::min(text.size(), entry.size() - at);
  std::size_t from = 0;
  std::int16_t x = kEntryX;
  std::size_t cells = kEntryCells;
  const std::size_t endCell = Cells(entry.first(at + length));
  if (endCell > kEntryCells) {
    // Cut at the front instead, as little as lets the found text and a few cells after
    // it end within the line.
    cells -= 3;
    // With a match ending at cell 60 of an 80-cell entry, cells is 47 and skip is 64 - 47 = 17, so
    // cells 18 to 64 are shown. The subtraction cannot wrap: both sides of the min are above 50
    // here.
    const std::size_t skip = std::min(endCell + kCellsAfterFound, Cells(entry)) - cells;
    std::size_t passed = 0;
    while (from < entry.size() && passed < skip)
      if (gfx::Advance(entry[from++]) > 0) ++passed;
    // A found text longer than the line starts it.
    from = std::min(SpacingFrom(entry, from), at);
    gfx::DrawText(x, y, gfx::AsciiBytes("..."));
    x = static_cast<std::int16_t>(x + 24);
  }
  const std::span<const std::uint8_t> shown = Fitting(entry.subspan(from), cells);
  gfx::DrawText(x, y, shown);
  // `from` is never past `at`, being 0 or held to it above, so this unsigned difference cannot
  // wrap.
  const std::size_t before = Cells(entry.subspan(from, at - from));
  // A text made only of marks has no cells of its own; counting at least one still gives it an
  // underline.
  const std::size_t found = std::max<std::size_t>(Cells(entry.subspan(at, length)), 1);
  const int left = x + 8 * static_cast<int>(before);
  // A match running past the end of the line has its underline stopped at x = 627.
  const int right = std::min(left + 8 * static_cast<int>(found), 628) - 1;
  for (int row : {15, 16})
    glyphs::HRun(static_cast<std::int16_t>(left), static_cast<std::int16_t>(right), static_cast<std::int16_t>(y + row));
}

// Only the chosen line paints a background, with black text over it in place of the column
// colours. For other lines the caller must have cleared the area first, or an old bar would
// remain.
void DrawLine(const FoundSlot& slot, std::int16_t y, std::span<const std::uint8_t> text, bool chosen) {
  const auto colour = [chosen](std::uint8_t c) {
    if (chosen) {
      gfx::SetColorBlack();
    } else {
      gfx::SetDrawColor(c);
    }
  };
  if (chosen) {
    gfx::SetDrawColor(kBarColour);
    gfx::FilledPanel({6, y - 4, 633, y + kRowHeight - 3});
  }
  colour(11);
  gfx::DrawText(kDateX, y, DateText(slot));
  colour(7);
  gfx::DrawText(kTimeX, y, TimeText(slot));
  colour(15);
  DrawEntry(y, slot.entry.view(), text);
  gfx::SetColorWhite();
}

// `first` is the index of the top line and `selected` an index into the whole list, not a row of
// the page.
void DrawResultsScreen(const SlotsHolding& results, std::span<const std::uint8_t> text, std::size_t first,
                       std::size_t selected) {
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  gfx::SetBackground(1);
  gfx::SetDrawColor(kBarColour);
  gfx::ClearWorkArea();

  gfx::SetDrawColor(kBarColour);
  gfx::FilledPanel(gfx::kTitleBarArea);
  gfx::SetColorBlack();
  gfx::DrawText(14, 14, texts::kResultsTitle);
  gfx::ByteString<160> heading(texts::kResultsOf.view());
  heading.Append(Fitting(text, kTitleTextCells));
  gfx::DrawText(gfx::CentreX(heading.view()), 14, heading);
  gfx::ByteString<160> count(texts::kResultsCountBefore.view());
  AppendNumber(count, static_cast<int>(results.slots.size()));
  count.Append(texts::kResultsCountAfter.view());
  // Set flush right: a count of 20 cells starts at 626 - 160 = 466 and ends at 626.
  gfx::DrawText(static_cast<std::int16_t>(626 - 8 * Cells(count.view())), 14, count);

  if (results.slots.empty()) {
    gfx::SetDrawColor(7);
    gfx::DrawText(kDateX, kFirstRowY, texts::kNothingFoundAtAll);
  }
  for (std::size_t row = 0; row < kRows && first + row < results.slots.size(); ++row)
    DrawLine(results.slots[first + row], static_cast<std::int16_t>(kFirstRowY + kRowHeight * row), text,
             first + row == selected);
  if (!results.unreadable.empty()) {
    gfx::ByteString<160> line(texts::kUnreadableMonths.view());
    // The names get the cells the heading leaves, so that both together keep within 76.
    line.Append(UnreadableNames(results.unreadable, 76 - Cells(line.view())).view());
    gfx::SetDrawColor(12);
    gfx::DrawText(kDateX, kSkippedY, line);
  }
  gfx::SetDrawColor(kBarColour);
  gfx::MessageBox(static_cast<std::int16_t>(texts::kResultsLegendCells), gfx::kHintBar, texts::kResultsLegend.view());
  gfx::SetColorWhite();
  // Put on view last, when the page is fully drawn.
  graph::SetVisualPage(gfx::CurrentPage());
}

}  // namespace

// `selected` goes in and out: it is first held to the list's last line (0 for an empty list), then
// follows the bar, so after Esc too the caller has the line it stood on.
std::optional<std::size_t> ResultsPage(const SlotsHolding& results, std::span<const std::uint8_t> text,
                                       std::size_t& selected) {
  const std::size_t count = results.slots.size();
  selected = count == 0 ? 0 : std::min(selected, count - 1);
  // The page shows whole pages of lines, the chosen one on it.
  const auto firstOf = [](std::size_t line) { return line / kRows * kRows; };
  DrawResultsScreen(results, text, firstOf(selected), selected);
  for (;;) {
    const auto key = static_cast<std::uint8_t>(platform::ReadKey());
    if (key == kEsc) return std::nullopt;
    if (key == kEnter) {
      if (count > 0) return selected;
      gfx::AlertBeep();
      continue;
    }
    if (key != kExtended) continue;
    const auto scan = static_cast<std::uint8_t>(platform::ReadKey());
    // Tested only after the scan code is read; left unread, that second byte would be taken for a
    // key of its own on the next turn.
    if (count == 0) continue;
    std::size_t moved = selected;
    if (scan == kScanUp && selected > 0) moved = selected - 1;
    if (scan == kScanDown) moved = std::min(selected + 1, count - 1);
    if (scan == kScanPgUp) moved = selected >= kRows ? selected - kRows : 0;
    // Moves stop at the ends of the list: of 30 lines, PgDn from 20 goes to 29, not 32.
    if (scan == kScanPgDn) moved = std::min(selected + kRows, count - 1);
    if (scan == kScanHome) moved = 0;
    if (scan == kScanEnd) moved = count - 1;
    if (moved == selected) continue;
    // Both are taken before `selected` changes, as the old page start decides between a full
    // redraw and a repaint, and the old line must lose its bar.
    const std::size_t first = firstOf(selected);
    const std::size_t left = selected;
    selected = moved;
    if (firstOf(moved) != first) {
      DrawResultsScreen(results, text, firstOf(moved), moved);
      continue;
    }
    // Within the page only the two lines change, on the page on view.
    for (const std::size_t line : {left, moved}) {
      const auto y = static_cast<std::int16_t>(kFirstRowY + kRowHeight * (line - first));
      graph::SetFillStyle(graph::kSolidFill, 0);
      graph::Bar(6, y - 4, 633, y + kRowHeight - 3);
      DrawLine(results.slots[line], y, text, line == moved);
    }
  }
}

}  // namespace monthlog
