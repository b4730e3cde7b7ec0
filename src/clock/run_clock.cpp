#include <algorithm>
#include <array>

#include "clock/clock.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "platform/keyboard.h"
#include "platform/timing.h"

namespace clockdisplay {
namespace {

using Field = std::array<std::uint8_t, 2>;

// Width 2 with a leading zero: 7 -> "07". The system time never goes past 59.
Field TwoDigits(std::uint16_t value) {
  return {static_cast<std::uint8_t>('0' + value / 10 % 10), static_cast<std::uint8_t>('0' + value % 10)};
}

void SetTimeText(gfx::ByteString<160>& timeText, const Field& hh, const Field& mm, const Field& ss) {
  const std::array<std::uint8_t, 8> text{hh[0], hh[1], ':', mm[0], mm[1], ':', ss[0], ss[1]};
  timeText.Assign(text);
}

// Erases by drawing the old digits again in the background, then draws the new ones.
void Redraw(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after, int x, int y,
            std::uint8_t background) {
  gfx::SetDrawColor(background);
  DrawClockText(x, y, before);
  gfx::SetColorBlack();
  DrawClockText(x, y, after);
}

}  // namespace

void RunClock(gfx::ByteString<160>& timeText, int x, int y) {
  const auto background = static_cast<std::uint8_t>(graph::GetColor());

  platform::DosTime now = platform::GetTime();
  std::uint16_t hour = now.hour, minute = now.minute, second = now.second;
  Field hh = TwoDigits(hour), mm = TwoDigits(minute), ss = TwoDigits(second);
  // The digits of the caller's last run are still on view. Drawn over a different time
  // they would merge with it (an 8 over a 9 stays 8), so each character that changed
  // is first drawn again in the background; an unchanged time is drawn as before.
  const auto lastShown = timeText.view();
  std::array<std::uint8_t, 8> shownBefore{};
  const bool hadTime = lastShown.size() == shownBefore.size();
  if (hadTime) std::copy(lastShown.begin(), lastShown.end(), shownBefore.begin());
  SetTimeText(timeText, hh, mm, ss);
  if (hadTime) {
    gfx::SetDrawColor(background);
    for (std::size_t i = 0; i < shownBefore.size(); ++i)
      if (shownBefore[i] != timeText.view()[i]) DrawClockChar(shownBefore[i], x + kCellPitch * static_cast<int>(i), y);
  }
  gfx::SetColorBlack();
  DrawClockText(x, y, timeText.view());
  gfx::SetDrawColor(background);

  // Polls without a pause of its own: the platform's key test yields to the machine.
  for (;;) {
    now = platform::GetTime();
    if (now.second != second) {
      const Field old = ss;
      ss = TwoDigits(now.second);
      if (old[0] != ss[0])
        Redraw(old, ss, x + 96, y, background);
      else
        Redraw(std::span(old).last(1), std::span(ss).last(1), x + 112, y, background);
      second = now.second;
    }
    if (now.minute != minute) {
      const Field old = mm;
      mm = TwoDigits(now.minute);
      Redraw(old, mm, x + 48, y, background);
      minute = now.minute;
    }
    if (now.hour != hour) {
      const Field old = hh;
      hh = TwoDigits(now.hour);
      Redraw(old, hh, x, y, background);
      hour = now.hour;
    }
    SetTimeText(timeText, hh, mm, ss);
    if (platform::KeyPressed()) {
      gfx::SetDrawColor(background);
      return;
    }
  }
}

}  // namespace clockdisplay
