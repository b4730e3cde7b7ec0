/*
 * Converts fixed instants to local date and time under several time zones. Each case holds a
 * TimeZone object, which switches the process-wide TZ variable and puts it back before the next
 * case.
 */
#include "platform/wall_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <optional>
#include <string>

namespace platform {
namespace {

// Sets TZ for the lifetime of the object.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // The old value is copied into a string because setenv may invalidate the pointer that getenv
    // returned.
    if (const char* old = getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Empty when TZ was not set at all, so the destructor removes the variable instead of setting it
  // to an empty text.
  std::optional<std::string> saved_;
};

// Hundredths are cut, not rounded: 999'999'999 ns gives 99 and 5'000'000 ns gives 0. Weekdays
// count from Sunday as 0.
TEST(WallClock, AnInstantReadsAsTheLocalDateAndTimeOfDos) {
  struct Case {
    const char* zone;
    timespec wall;
    LocalDateTime local;
  } cases[] = {
      {"UTC", {0, 999'999'999}, {1970, 1, 1, 4, 0, 0, 0, 99}},
      {"Asia/Bangkok", {1'704'067'199, 5'000'000}, {2024, 1, 1, 1, 6, 59, 59, 0}},
      {"Asia/Bangkok", {951'800'400, 120'000'000}, {2000, 2, 29, 2, 12, 0, 0, 12}},
      // A leap second, in a zone that counts them.
      {"right/UTC", {78'796'800, 500'000'000}, {1972, 6, 30, 5, 23, 59, 59, 50}},
      {"right/UTC", {78'796'801, 0}, {1972, 7, 1, 6, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.wall.tv_sec));
    TimeZone zone(c.zone);
    const LocalDateTime t = LocalDateTimeAt(c.wall);
    EXPECT_EQ((std::array{t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second, t.hundredths}),
              (std::array{c.local.year, c.local.month, c.local.day, c.local.weekday, c.local.hour, c.local.minute,
                          c.local.second, c.local.hundredths}));
  }
}

}  // namespace
}  // namespace platform
