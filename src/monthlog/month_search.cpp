/*
 * Searches the entries of the month files for a text and draws the search's boxes and marks.
 * FindDayHolding goes from a given day in one direction and stops at the first day that matches,
 * while FindSlotsHolding gathers every matching slot, newest first. Both read months through
 * ReadMonthForLooking and match with EntryHolds, which rests on PlaceInEntry. Months that cannot
 * be read are collected on the way, and NothingMoreFoundBox can name them.
 */
#include "monthlog/month_search.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/calendar_texts.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace monthlog {
namespace {

// The view points into the given string and must not outlive it. A temporary serves only within
// the same full expression, as in FindSlotsHolding.
std::string_view NameText(const gfx::ByteString<130>& fileName) {
  return {reinterpret_cast<const char*>(fileName.bytes.data()), fileName.size()};
}

// The slots of a day that hold the text, damaged ones as the page shows them.
std::uint16_t SlotsOfDay(const LookedDay& day, std::span<const std::uint8_t> text) {
  // Slot 1 is bit 0, so matches in slots 1 and 3 give 5. DrawFoundMarks reads the bits the same
  // way.
  std::uint16_t slots = 0;
  for (int s = 0; s < kSlotCount; ++s)
    if (EntryHolds(day.record.slots[static_cast<std::size_t>(s)].view(), text)) slots |= 1u << s;
  return slots;
}

// From `fromDay` on, or back, within one month file; `listed` when the folder's
// listing holds it, so that a file it cannot read is noted.
std::optional<FoundDay> FindInMonth(std::span<const std::uint8_t> text, const gfx::ByteString<130>& fileName,
                                    int mostDays, int fromDay, SearchDirection direction, bool listed,
                                    UnreadableMonths* unreadable) {
  const std::optional<MonthPages> pages = ReadMonthForLooking(NameText(fileName), mostDays);
  if (!pages) {
    const std::optional<MonthKey> month = MonthOfFileName(fileName.view());
    // A start month that has no file yet is not listed and so is not reported as unreadable.
    if (unreadable && month && listed) unreadable->push_back(*month);
    return std::nullopt;
  }
  const int days = static_cast<int>(pages->days.size());
  const int step = direction == SearchDirection::Forward ? 1 : -1;
  // The start is clamped only on the side the search comes from: in a file of 10 days, backward
  // from 30 begins at 9 and forward from -1 at 0. Forward from 10 finds nothing, and a file
  // without days ends the loop at once.
  for (int d = step > 0 ? std::max(fromDay, 0) : std::min(fromDay, days - 1); d >= 0 && d < days; d += step) {
    if (const std::uint16_t slots = SlotsOfDay(pages->days[static_cast<std::size_t>(d)], text))
      return FoundDay{fileName, static_cast<std::int16_t>(d), slots};
  }
  return std::nullopt;
}

constexpr std::size_t kBarCells = 77;
constexpr gfx::Rect kAskBox{40, 135, 600, 215};
constexpr std::int16_t kAskTextY = 158, kAskLayoutY = 188;

}  // namespace

// Gives the index, in the stored bytes, of the letter where the first match begins. An empty text
// matches nothing rather than everything.
std::optional<std::size_t> PlaceInEntry(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> text) {
  if (text.empty()) return std::nullopt;
  // Both as they are written: a tone mark the editor stores after SARA AM is no match
  // for a text that ends before it.
  const std::vector<std::uint8_t> written = gfx::WrittenOrder(entry), wanted = gfx::WrittenOrder(text);
  // Latin letters match in either case.
  const auto same = [](std::uint8_t a, std::uint8_t b) { return gfx::FoldLatinCase(a) == gfx::FoldLatinCase(b); };
  const auto at = std::search(written.begin(), written.end(), wanted.begin(), wanted.end(), same);
  if (at == written.end()) return std::nullopt;
  // Back to the stored bytes. The two orders differ only within one letter and its
  // marks, so a match that starts among them starts, in the entry, at that letter.
  const auto place = static_cast<std::size_t>(at - written.begin());
  // Finds the last letter whose preceding bytes, in written order, do not reach past the match. In
  // plain Latin, "cd" in "abcd" is at place 2: prefixes of 1 and 2 bytes fit, the one of 3 is too
  // long, and the result is 2.
  std::size_t letter = 0;
  for (std::size_t stored = 1; stored < entry.size(); ++stored) {
    const std::uint8_t code = entry[stored];
    const bool joinsTheLetter =
        (gfx::IsNationalCode(code) && gfx::IsNonSpacingMark(code)) || code == gfx::kOverhangBase;
    // A cut between a letter and its marks is skipped, because the two orders may differ there.
    if (joinsTheLetter) continue;
    if (gfx::WrittenOrder(entry.first(stored)).size() > place) break;
    letter = stored;
  }
  return letter;
}

bool EntryHolds(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> text) {
  return PlaceInEntry(entry, text).has_value();
}

// The given day is searched too, so a caller that wants the next match passes the day after it, or
// before it when going back. The search does not wrap round at the last month.
std::optional<FoundDay> FindDayHolding(std::span<const std::uint8_t> text, const gfx::ByteString<130>& fileName,
                                       int dayIndex, SearchDirection direction, UnreadableMonths* unreadable) {
  const std::optional<MonthKey> start = MonthOfFileName(fileName.view());
  // A file whose name is not a month has no place in the calendar, so only that file is searched.
  std::vector<MonthKey> months = start ? MonthFilesInFolder() : std::vector<MonthKey>{};
  // binary_search needs ascending order, so this has to happen before the list is reversed below.
  const bool startListed = start && std::ranges::binary_search(months, *start);
  if (auto found = FindInMonth(text, fileName, start ? DaysIn(*start) : kMostDaysOfAnyMonth, dayIndex, direction,
                               startListed, unreadable))
    return found;
  if (!start) return std::nullopt;
  if (direction == SearchDirection::Backward) std::ranges::reverse(months);
  for (const MonthKey month : months) {
    // Skips the start month, already searched, and those on its far side. Forward from March, the
    // first file read is the next later month that has one.
    if (direction == SearchDirection::Forward ? month <= *start : month >= *start) continue;
    // Going back, the start lies past any month's last day, and FindInMonth brings it down to the
    // last day the file holds.
    const int from = direction == SearchDirection::Forward ? 0 : kMostDaysOfAnyMonth;
    if (auto found = FindInMonth(text, MonthFileNameOf(month), DaysIn(month), from, direction, true, unreadable))
      return found;
  }
  return std::nullopt;
}

SlotsHolding FindSlotsHolding(std::span<const std::uint8_t> text) {
  SlotsHolding holding;
  std::vector<MonthKey> months = MonthFilesInFolder();
  for (auto month = months.rbegin(); month != months.rend(); ++month) {
    const std::optional<MonthPages> pages = ReadMonthForLooking(NameText(MonthFileNameOf(*month)), DaysIn(*month));
    if (!pages) {
      holding.unreadable.push_back(*month);
      continue;
    }
    // The test comes before the decrement, so the unsigned index runs from size - 1 to 0 and a
    // month without days is passed over.
    for (std::size_t d = pages->days.size(); d-- > 0;) {
      const DayRecord& record = pages->days[d].record;
      for (int s = kSlotCount; s >= 1; --s) {
        const SlotEntry& entry = record.slots[static_cast<std::size_t>(s - 1)];
        // The day is stored counted from 0, the slot from 1.
        if (EntryHolds(entry.view(), text))
          holding.slots.push_back({*month, static_cast<std::int16_t>(d), static_cast<std::int16_t>(s), entry});
      }
    }
  }
  // The months were walked newest first; this puts the unreadable ones back in date order.
  std::ranges::reverse(holding.unreadable);
  return holding;
}

std::optional<gfx::ByteString<130>> AskSearchText(std::span<const std::uint8_t> offered) {
  gfx::SetDrawColor(3);
  gfx::ClearedFrame(kAskBox);
  gfx::SetDrawColor(14);
  gfx::DrawText(kAskBox.x1 + 20, kAskTextY, texts::kSearchLabel);
  gfx::SetDrawColor(11);
  gfx::DrawText(kAskBox.x1 + 20, kAskLayoutY, texts::kSearchLayoutHint);
  gfx::SetDrawColor(3);
  gfx::MessageBox(static_cast<std::int16_t>(texts::kSearchHintCells), gfx::kHintBar, texts::kSearchHint.view());
  // The field starts one empty cell after the label, at 8 pixels a cell: a label of 10 cells gives
  // 40 + 20 + 8 * 11 = 148.
  const auto fieldX =
      static_cast<std::int16_t>(kAskBox.x1 + 20 + 8 * (gfx::CountedCells(texts::kSearchLabel.view()) + 1));
  gfx::ByteString<130> text;
  gfx::SetColorWhite();
  // An empty text is answered like an abandoned edit.
  if (!gfx::EditOfferedLine(fieldX, kAskTextY, kAskBox.x2 - 20, text, offered) || text.empty()) return std::nullopt;
  return text;
}

void DrawFoundMarks(std::uint16_t slots) {
  gfx::SetDrawColor(12);
  for (int s = 1; s <= kSlotCount; ++s) {
    if (!(slots & (1u << (s - 1)))) continue;
    // A small arrow between the rule and the entry, clear of the editing cursor's cell.
    const int top = 28 * s + 17 + 3;
    // The right end runs from 68 to 72 and back, which makes the point; for slot 1 the rows are 48
    // to 56.
    for (int row = 0; row <= 8; ++row)
      glyphs::HRun(68, static_cast<std::int16_t>(68 + std::min(row, 8 - row)), static_cast<std::int16_t>(top + row));
  }
  gfx::SetColorWhite();
}

gfx::ByteString<160> UnreadableNames(const UnreadableMonths& unreadable, std::size_t cells) {
  gfx::ByteString<160> names;
  for (std::size_t i = 0; i < unreadable.size(); ++i) {
    const gfx::ByteString<7> code = MonthCodeText(unreadable[i]);
    const std::size_t more = i + 1 < unreadable.size() ? 4 : 0;  // room left for " ..."
    // Names and separators are ASCII, so bytes count as cells. With 15 cells two months fit
    // exactly, 7 + 1 + 7; with three, the second would need 19, and the result is the first name
    // and " ...".
    if (names.size() + (i ? 1 : 0) + code.size() + more > cells) {
      names.Append(gfx::AsciiBytes(" ..."));
      break;
    }
    if (i) names.Append(gfx::AsciiBytes(" "));
    names.Append(code.view());
  }
  return names;
}

void NothingMoreFoundBox(NothingFound what, const UnreadableMonths& unreadable) {
  gfx::AlertBeep();
  gfx::LayeredPanel({170, 120, 470, 225}, 8, 7, 0, 5);
  gfx::SetDrawColor(14);
  const std::span<const std::uint8_t> text = what == NothingFound::AtAll     ? texts::kNothingFoundAtAll.view()
                                             : what == NothingFound::Forward ? texts::kNothingMoreForward.view()
                                                                             : texts::kNothingMoreBackward.view();
  gfx::DrawText(gfx::CentreX(text), 145, text);
  gfx::KeyButton({230, 171, 280, 195}, gfx::AsciiBytes("Enter"), 0, 5);
  gfx::SetDrawColor(15);
  gfx::DrawText(283, 175, texts::kNothingMoreCaption);
  if (!unreadable.empty()) {
    // The months it could not read, in our bar along the bottom.
    gfx::ByteString<160> line(texts::kUnreadableMonths.view());
    // The names get what the label leaves of the bar. The label must not exceed kBarCells, since
    // the subtraction is unsigned.
    line.Append(UnreadableNames(unreadable, kBarCells - gfx::CountedCells(line.view())).view());
    gfx::SetDrawColor(14);
    gfx::MessageBox(static_cast<std::int16_t>(gfx::CountedCells(line.view())), gfx::kHintBar, line.view());
    gfx::SetColorWhite();
  }
  platform::WaitForCharacter(platform::keys::kEnter);
}

}  // namespace monthlog
