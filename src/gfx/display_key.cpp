/*
 * Copies one BIOS key event, character and scan code, into the shared record.
 */
#include "gfx/display.h"
#include "platform/keyboard.h"

namespace gfx {

void ReadBiosKey() {
  platform::KeyEvent key = platform::ReadBiosKeyEvent();
  LastKey() = KeyRecord{key.ascii, key.scan};
}

}  // namespace gfx
