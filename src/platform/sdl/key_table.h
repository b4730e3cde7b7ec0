#pragma once
// The PC keyboard as the BIOS reports it, from SDL's physical key positions.

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "platform/backend.h"

namespace platform::sdl {

// The key the BIOS would put in its buffer for this key press with these modifiers
// (SDL_Keymod bits, including Caps Lock and Num Lock); none for a key or combination
// the BIOS drops (F12, Alt+Enter, a lone modifier, ...).
std::optional<KeyEvent> TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers);

}  // namespace platform::sdl
