#pragma once
// What the PC BIOS puts in its keyboard buffer for each key a key script names,
// on a US keyboard.

#include <optional>
#include <string_view>

#include "platform/backend.h"

namespace platform::headless {

// The key that types printable ASCII `c` (shifted where needed); nothing for other bytes.
std::optional<KeyEvent> KeyForCharacter(char c);
// A named key as written between angle brackets, without them: "Enter", "F1", "Ctrl+C",
// "Alt+X", "KP7", "CtrlBreak". Names are matched without regard to case.
std::optional<KeyEvent> KeyForName(std::string_view name);

}  // namespace platform::headless
