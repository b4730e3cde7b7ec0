#pragma once
// The month browser's own keys beyond paging: F2 for today, F3 for the calendar page,
// F4 or Ctrl-F for the search. Each gives the day the browser shows next, which is the
// day on view again when there is nowhere to go.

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
  // Asks for a text and finds the first day from `here` on that holds it; pressed
  // again while that day is on view, finds the next one.
  BrowserPlace Search(const BrowserPlace& here);

  // After the day at `place` has been drawn: marks the found slots there.
  void Shown(const BrowserPlace& place) const;
  // Any other key: the found day is no longer the one on view.
  void OtherKey() { foundOnView_ = false; }

 private:
  std::optional<FoundDay> found_;
  gfx::ByteString<130> text_;
  bool foundOnView_ = false;
};

}  // namespace monthlog
