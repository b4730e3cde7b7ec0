/*
 * Works out where the month browser goes next: to today, to a day picked in the calendar, to a day
 * holding a text, or to a line of a result list. Each jump takes the place on view and returns the
 * place to show, which is the same one when the user cancels or nothing fits. Search and the list
 * share the last find, so a search can go on from a list line. Shown is for after the page is
 * drawn, and marks the find if that page is the one on view.
 */
#include "monthlog/browser_jumps.h"

#include <algorithm>

#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/widgets.h"
#include "monthlog/calendar_texts.h"
#include "monthlog/month_folder.h"
#include "monthlog/results_page.h"
#include "platform/timing.h"

namespace monthlog {
namespace {

constexpr std::uint32_t kRefusalShownMs = 2000;

bool SameMonthFile(const gfx::ByteString<130>& a, const gfx::ByteString<130>& b) {
  // Names that stand for a month are compared by month, so two spellings of one month match. A
  // first name that gives no month is compared byte for byte.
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
  // MessageBox draws its panel in the current colour, so this has to come before it.
  gfx::SetDrawColor(3);
  gfx::MessageBox(static_cast<std::int16_t>(cells), gfx::kHintBar, text.view());
  gfx::SetColorWhite();
  platform::Delay(kRefusalShownMs);
}

}  // namespace

// Days count from 1 and day indexes from 0, so the 15th is index 14. When the month on view is
// this one and has enough records, no file is read; otherwise the month's file decides, and each
// failure has its own message.
BrowserPlace BrowserJumps::Today(const BrowserPlace& here, std::int64_t records) {
  OtherKey();
  const std::optional<MonthKey> month = ThisMonth();
  const int today = TodaysDay();
  if (month && MonthOfFileName(here.fileName.view()) == month && today <= records)
    return {here.fileName, static_cast<std::int16_t>(today - 1)};
  if (month) {
    const gfx::ByteString<130> name = MonthFileNameOf(*month);
    // The view points into `name`, which has to stay alive while it is used.
    const std::string_view nameText(reinterpret_cast<const char*>(name.bytes.data()), name.size());
    if (const auto pages = ReadMonthForLooking(nameText, today)) {
      if (static_cast<int>(pages->days.size()) >= today) return {name, static_cast<std::int16_t>(today - 1)};
      RefuseForAMoment(texts::kTodayNotInFile, gfx::CountedCells(texts::kTodayNotInFile.view()));
      return here;
    }
    // Reading failed: a month that is in the folder all the same is unreadable, any other has no
    // file. The binary search relies on the list being in ascending order.
    if (std::ranges::binary_search(MonthFilesInFolder(), *month)) {
      RefuseForAMoment(texts::kThisMonthUnreadable, gfx::CountedCells(texts::kThisMonthUnreadable.view()));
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

BrowserPlace BrowserJumps::Search(const BrowserPlace& here, SearchDirection direction) {
  const int step = direction == SearchDirection::Forward ? 1 : -1;
  int from = here.dayIndex;
  // With the last find still on view the search goes on without asking, from the next day in the
  // given direction: after index 4, from 5 forward or 3 backward. A new search starts on the day
  // on view itself.
  if (found_ && foundOnView_ && SamePlace(*found_, here)) {
    from += step;
  } else {
    // Cleared before the question, so a cancelled one also ends the old search: its marks are no
    // longer drawn and the next call asks again.
    foundOnView_ = false;
    std::optional<gfx::ByteString<130>> text = AskSearchText(text_.view());
    if (!text) return here;
    text_ = *text;
    skipped_.clear();
  }
  // The months passed over unread by this search so far, named when it is done.
  UnreadableMonths& unreadable = skipped_;
  found_ = FindDayHolding(text_.view(), here.fileName, from, direction, &unreadable);
  foundOnView_ = found_.has_value();
  if (!found_) {
    // Nothing that way; the other way from the day on view tells whether there is any.
    const SearchDirection other =
        direction == SearchDirection::Forward ? SearchDirection::Backward : SearchDirection::Forward;
    // Starts on the day on view, not beside it. If the text stands on index 4 alone, going on
    // forward from 5 finds nothing, but this finds index 4, so the box says there is no more that
    // way, not none at all.
    const bool elsewhere = FindDayHolding(text_.view(), here.fileName, here.dayIndex, other, &unreadable).has_value();
    // Both searches add to the same list and may name a month twice; unique drops equal
    // neighbours, hence the sort.
    std::ranges::sort(unreadable);
    unreadable.erase(std::unique(unreadable.begin(), unreadable.end()), unreadable.end());
    NothingMoreFoundBox(!elsewhere                              ? NothingFound::AtAll
                        : direction == SearchDirection::Forward ? NothingFound::Forward
                                                                : NothingFound::Backward,
                        unreadable);
    return here;
  }
  return {found_->fileName, found_->dayIndex};
}

BrowserPlace BrowserJumps::List(const BrowserPlace& here) {
  std::optional<gfx::ByteString<130>> text = AskSearchText(text_.view());
  if (!text) return here;
  text_ = *text;
  // Kept apart from text_, which a later search may change while the list stays.
  listText_ = *text;
  list_ = FindSlotsHolding(text_.view());
  listLine_ = 0;
  return ShowList(here);
}

std::optional<BrowserPlace> BrowserJumps::BackToList(const BrowserPlace& here) {
  // No list has been made yet, which the caller can tell from a list left without a choice.
  if (!list_) return std::nullopt;
  return ShowList(here);
}

BrowserPlace BrowserJumps::ShowList(const BrowserPlace& here) {
  const std::optional<std::size_t> chosen = ResultsPage(*list_, listText_.view(), listLine_);
  if (!chosen) return here;
  // The chosen slot is marked, and F4 or Shift-F4 go on from its day.
  const FoundSlot& slot = list_->slots[*chosen];
  // The list's text and unreadable months replace those of the last search, so going on from here
  // looks for what the list was made with.
  text_ = listText_;
  skipped_ = list_->unreadable;
  // Slots count from 1 and bit 0 stands for slot 1, so slot 3 gives 4. Just the chosen slot is
  // marked, even if others that day hold the text.
  found_ = FoundDay{MonthFileNameOf(slot.month), slot.dayIndex, static_cast<std::uint16_t>(1u << (slot.slot - 1))};
  foundOnView_ = true;
  return {found_->fileName, found_->dayIndex};
}

void BrowserJumps::Shown(const BrowserPlace& place) const {
  if (found_ && foundOnView_ && SamePlace(*found_, place)) DrawFoundMarks(found_->slots);
}

}  // namespace monthlog
