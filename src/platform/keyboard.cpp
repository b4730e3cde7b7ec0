#include "platform/keyboard.h"

#include <optional>

#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/per_machine.h"

namespace platform {
namespace {

struct KeyboardState {
  std::optional<std::uint8_t> pendingScan;  // second byte of an extended key
  bool breakCheck = true;
};
PerMachine<KeyboardState> keyboard;

// Ctrl-Break leaves the word 0000h in the BIOS buffer.
bool IsCtrlBreak(KeyEvent key) { return key.ascii == 0 && key.scan == 0; }

// Every look at the keyboard shows what was drawn and notices a request to end.
Machine& Look() {
  Machine& machine = CurrentMachine();
  machine.PresentIfChanged();
  machine.CheckQuit();
  return machine;
}

}  // namespace

bool KeyPressed() {
  Machine& machine = Look();
  if (keyboard.Get().pendingScan) return true;
  return machine.backend().PeekKey().has_value();
}

char ReadKey() {
  Machine& machine = Look();
  KeyboardState& state = keyboard.Get();
  if (state.pendingScan) {
    char scan = static_cast<char>(*state.pendingScan);
    state.pendingScan.reset();
    return scan;
  }
  KeyEvent key = machine.backend().TakeKey();
  if (IsCtrlBreak(key)) {
    // With the check on, the run-time ends the program as DOS does for a break.
    if (state.breakCheck) throw ProgramExit(255, "^C");
    return 3;
  }
  if (key.ascii == 0) state.pendingScan = key.scan;
  return static_cast<char>(key.ascii);
}

std::uint8_t ReadCharacterKey() {
  const auto key = static_cast<std::uint8_t>(ReadKey());
  if (key == 0) ReadKey();
  return key;
}

void WaitForCharacter(std::uint8_t wanted) {
  while (ReadCharacterKey() != wanted) {
  }
}

KeyEvent ReadBiosKeyEvent() { return Look().backend().TakeKey(); }

void SetBreakCheck(bool on) { keyboard.Get().breakCheck = on; }

}  // namespace platform
