/*
 * Feeds key events to the exit question and to the character wait, and checks which of them end
 * the wait. An extended key is a zero character with a scan code, and that code can equal the
 * character of Enter or Esc. A reader that took the two halves apart would stop too early.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gfx/display.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "shell/boxes.h"
#include "support/key_feed.h"

namespace shell {
namespace {

using platform::KeyEvent;

// Alt+= and Alt+] arrive as 0 and the scan codes 13 and 27: they must not answer a box
// that waits for Enter or Esc.
constexpr KeyEvent kAltEquals{0, 13};
constexpr KeyEvent kAltBracket{0, 27};
constexpr KeyEvent kEnter{13, 28};
constexpr KeyEvent kEsc{27, 1};

struct Screen {
  // The machine owns the backend; this pointer only reaches its key queue. It is declared first
  // because the machine's initialiser uses it.
  testing_support::KeyFeedBackend* backend = new testing_support::KeyFeedBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend), platform::Config{}};
  platform::MachineScope scope{machine};
  Screen() {
    gfx::InitDisplay();
    gfx::SetScreenViewPort();
  }
};

TEST(ExitQuestion, ExtendedKeysAreNotEnterOrEsc) {
  struct Case {
    const char* name;
    std::initializer_list<KeyEvent> keys;
    // The expected answer: Esc gives true and Enter gives false.
    bool ends;
  } cases[] = {
      {"Alt+= then Esc", {kAltEquals, kEsc}, true},
      {"Alt+] then Enter", {kAltBracket, kEnter}, false},
      {"a letter then Enter", {KeyEvent{'x', 45}, kEnter}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.backend->keys.assign(c.keys.begin(), c.keys.end());
    EXPECT_EQ(ConfirmExit(), c.ends);
    EXPECT_TRUE(screen.backend->keys.empty());
  }
}

TEST(Keyboard, WaitForCharacterTakesExtendedKeysWhole) {
  Screen screen;
  screen.backend->keys.assign({kAltEquals, kAltBracket, kEnter, KeyEvent{'y', 21}});
  // If the 13 of Alt+= were taken for Enter, the wait would end there and the next read would not
  // reach 'y'.
  platform::WaitForCharacter(13);
  EXPECT_EQ(platform::ReadCharacterKey(), 'y');
}

}  // namespace
}  // namespace shell
