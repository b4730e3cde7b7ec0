#pragma once
// The month at a glance, over the month browser: a calendar page of one month file
// with the first entries of the day under the cursor.

#include <cstdint>
#include <optional>

#include "gfx/byte_string.h"

namespace monthlog {

struct BrowserPlace {
  gfx::ByteString<130> fileName;
  std::int16_t dayIndex = 0;
};

// Shows the month of `from` with the cursor on its day. Arrows move the cursor, PgUp
// and PgDn go to the month before or after when its file exists, Enter gives the day
// under the cursor, Esc gives nothing. A file name that is not a month's shows nothing
// and gives nothing at once.
std::optional<BrowserPlace> CalendarPage(const BrowserPlace& from);

}  // namespace monthlog
