#pragma once
// The virtual 9-pin printer: ESC/P bytes in, an inked sheet out. A pure function of
// its input, so any byte sequence can be fed to it.

#include <cstdint>
#include <span>

#include "platform/printing/private/paper.h"

namespace platform::printing {

// Where the top pin stands when the sheet is loaded (top of form).
inline constexpr std::int32_t kTopOfFormUnits = kUnitsPerInch / 3;

// Prints `bytes` on one fresh sheet. Whatever goes past the bottom edge, or follows a
// form feed, is lost with the next sheet.
Paper PrintStream(std::span<const std::uint8_t> bytes);

}  // namespace platform::printing
