#pragma once
// Delay, the speaker, and the system date and time.

#include <cstdint>

#include "platform/backend.h"

namespace platform {

void Delay(std::uint32_t delay_ms);
void Sound(std::uint32_t frequencyHz);
void NoSound();

struct DosDate {
  std::uint16_t year = 1980;
  std::uint16_t month = 1;
  std::uint16_t day = 1;
  std::uint16_t weekday = 0;  // 0 = Sunday
};
struct DosTime {
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t hundredths = 0;
};
DosDate GetDate();
DosTime GetTime();

}  // namespace platform
