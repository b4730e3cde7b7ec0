#pragma once
// The month browser's own keys beyond paging: F2 for today, F3 for the calendar page,
// F4 or Ctrl-F for the search and Shift-F4 for the search backward, F5 for the list of
// results and Backspace back to it. Each gives the day the browser shows next, which
// is the day on view again when there is nowhere to go.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "monthlog/calendar_page.h"
#include "monthlog/month_search.h"

namespace monthlog {

class BrowserJumps {
 public:
  // Today's day: in the month on view when it is the current month and its file holds
  // the day, else in the current month's file; refused for a moment otherwise.
  BrowserPlace Today(const BrowserPlace& here, std::int64_t records);
  BrowserPlace Calendar(const BrowserPlace& here);
  // Asks for a text and finds the first day from `here` on (or back) that holds it;
  // pressed again while that day is on view, finds the next one (or the one before).
  BrowserPlace Search(const BrowserPlace& here, SearchDirection direction);
  // Asks for a text and lists every slot that holds it; gives the day chosen there.
  BrowserPlace List(const BrowserPlace& here);
  // The last list again, at the line chosen last; nothing without one.
  std::optional<BrowserPlace> BackToList(const BrowserPlace& here);

  // After the day at `place` has been drawn: marks the found slots there.
  void Shown(const BrowserPlace& place) const;
  // Any other key: the found day is no longer the one on view.
  void OtherKey() { foundOnView_ = false; }

 private:
  BrowserPlace ShowList(const BrowserPlace& here);

  std::optional<FoundDay> found_;
  gfx::ByteString<130> text_;  // the last text searched, offered again
  bool foundOnView_ = false;
  UnreadableMonths skipped_;
  std::optional<SlotsHolding> list_;
  gfx::ByteString<130> listText_;
  std::size_t listLine_ = 0;
};

}  // namespace monthlog
