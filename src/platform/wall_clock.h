#pragma once
// The wall clock read as the local date and time the DOS clock services give.

#include <time.h>

#include <algorithm>

#include "platform/backend.h"

namespace platform {

// The local date and time at `wall`, an instant since the epoch; a leap second reads
// as :59, since DOS has none.
inline LocalDateTime LocalDateTimeAt(const timespec& wall) {
  tm local{};
  localtime_r(&wall.tv_sec, &local);
  LocalDateTime now;
  now.year = local.tm_year + 1900;
  now.month = local.tm_mon + 1;
  now.day = local.tm_mday;
  now.weekday = local.tm_wday;
  now.hour = local.tm_hour;
  now.minute = local.tm_min;
  now.second = std::min(local.tm_sec, 59);
  now.hundredths = static_cast<int>(wall.tv_nsec / 10'000'000);
  return now;
}

}  // namespace platform
