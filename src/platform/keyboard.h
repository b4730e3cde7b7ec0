#pragma once
// The keyboard as the run-time library and the BIOS offer it.

#include <cstdint>

#include "platform/backend.h"

namespace platform {

// True when a key is waiting (a pending second byte of an extended key counts).
bool KeyPressed();
// One character; an extended key arrives as 0 and then, on the next call, its scan code.
char ReadKey();
// A key that screens answer by its character: an extended key is read whole and gives
// 0, so its scan code (Alt+= is 0, 13) can never pass for Enter, Esc or a letter.
std::uint8_t ReadCharacterKey();
// Reads keys until the character `wanted` arrives.
void WaitForCharacter(std::uint8_t wanted);
// BIOS keyboard read (interrupt 16h service 0): waits and returns character and scan code.
KeyEvent ReadBiosKeyEvent();
// The run-time's Ctrl-Break check; when off, Ctrl-Break arrives as the key 3.
void SetBreakCheck(bool on);

}  // namespace platform
