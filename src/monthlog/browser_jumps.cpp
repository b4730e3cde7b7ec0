/*
 * Works out the day the browser goes to for its today, calendar and search keys, and gives back
 * the place it was called with when a jump is refused, cancelled or finds nothing. The search
 * keeps its text and last hit between calls, and a repeat moves on only while that hit is on view,
 * so the other two jumps clear the flag first. Once the day is drawn, the same hit tells which
 * slots to mark.
 */
#include "monthlog/browser_jumps.h"

#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/widgets.h"
#include "monthlog/calendar_texts.h"
#include "monthlog/month_folder.h"
#include "platform/timing.h"

namespace monthlog {
namespace {

constexpr std::uint32_t kRefusalShownMs = 2000;

// Names that stand for a month are compared by that month, not by spelling; a name that gives none
// must match byte for byte.
bool SameMonthFile(const gfx::ByteString<130>& a, const gfx::ByteString<130>& b) {
  const std::optional<MonthKey> ma = MonthOfFileName(a.view());
  return ma ? ma == MonthOfFileName(b.view()) : a == b;
}

bool SamePlace(const FoundDay& found, const BrowserPlace& place) {
  return found.dayIndex == place.dayIndex && SameMonthFile(found.fileName, place.fileName);
}

// A refusal in the bottom bar, in the way the month screens show a message for a while.
template <typename Text>
void RefuseForAMoment(const Text& text, std::size_t cells) {
  for (int i = 0; i < 3; ++i) gfx::AlertBeep();
  gfx::SetDrawColor(3);
  gfx::MessageBox(static_cast<std::int16_t>(cells), 4, 315, 635, 345, text.view());
  gfx::SetColorWhite();
  platform::Delay(kRefusalShownMs);
}

}  // namespace

BrowserPlace BrowserJumps::Today(const BrowserPlace& here, std::int64_t records) {
  OtherKey();
  const std::optional<MonthKey> month = ThisMonth();
  const int today = TodaysDay();
  if (month && MonthOfFileName(here.fileName.view()) == month && today <= records)
    return {here.fileName, static_cast<std::int16_t>(today - 1)};
  if (month) {
    const gfx::ByteString<130> name = MonthFileNameOf(*month);
    const std::string_view nameText(reinterpret_cast<const char*>(name.bytes.data()), name.size());
    // A month that can be read but ends before today gets its own message; one that cannot be read
    // falls through to the last refusal.
    if (const auto pages = ReadMonthForLooking(nameText, today)) {
      if (static_cast<int>(pages->days.size()) >= today) return {name, static_cast<std::int16_t>(today - 1)};
      RefuseForAMoment(texts::kTodayNotInMonth, gfx::CountedCells(texts::kTodayNotInMonth.view()));
      return here;
    }
  }
  RefuseForAMoment(texts::kNoFileForToday, texts::kNoFileForTodayCells);
  return here;
}

BrowserPlace BrowserJumps::Calendar(const BrowserPlace& here) {
  OtherKey();
  return CalendarPage(here).value_or(here);
}

BrowserPlace BrowserJumps::Search(const BrowserPlace& here) {
  BrowserPlace from = here;
  if (found_ && foundOnView_ && SamePlace(*found_, here)) {
    // Starts one day past the hit, or the same day would be found again.
    from.dayIndex = static_cast<std::int16_t>(here.dayIndex + 1);
  } else {
    // Cleared before asking, so a cancelled prompt leaves no marks for Shown to draw.
    foundOnView_ = false;
    std::optional<gfx::ByteString<130>> text = AskSearchText();
    if (!text) return here;
    text_ = *text;
  }
  // A failed search also drops the old hit, so the next press asks for a text again.
  found_ = FindDayHolding(text_.view(), from.fileName, from.dayIndex);
  foundOnView_ = found_.has_value();
  if (!found_) {
    NothingMoreFoundBox();
    return here;
  }
  return {found_->fileName, found_->dayIndex};
}

void BrowserJumps::Shown(const BrowserPlace& place) const {
  if (found_ && foundOnView_ && SamePlace(*found_, place)) DrawFoundMarks(found_->slots);
}

}  // namespace monthlog
