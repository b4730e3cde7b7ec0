/*
 * Checks TranslateKey, which turns an SDL scancode and a set of modifier bits into an optional
 * pair of character and scan byte. A table of hand-picked cases covers modifiers, keypad, function
 * keys and keys that must give nothing, while a second test works out its expectations for the 26
 * letters from their place in the keyboard rows. Both build expected values with the same helper,
 * and each call depends only on its arguments here, so cases can be added in any order.
 */
#include "platform/sdl/key_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::KeyEvent;
using platform::sdl::TranslateKey;

struct KeyCase {
  const char* name;
  SDL_Scancode key;
  // KMOD_ bits joined with |, so one case can hold several modifiers, such as Num Lock with Shift.
  std::uint16_t modifiers;
  // Empty means that the key press must produce no event at all.
  std::optional<KeyEvent> expected;
};

// Takes ints so that character literals and plain numbers both fit; the casts keep only the low 8
// bits, so arguments must stay within 0 to 255. An ascii of 0 marks a key without a character,
// which is then known by its scan code alone.
constexpr std::optional<KeyEvent> K(int ascii, int scan) {
  return KeyEvent{static_cast<std::uint8_t>(ascii), static_cast<std::uint8_t>(scan)};
}
// Not the same as K(0, 0), which is a real event and is what Ctrl with Pause must give.
constexpr std::optional<KeyEvent> kDropped = std::nullopt;

// Several rows matter as pairs: Caps Lock gives 'M' alone but 'z' together with Shift, and keypad
// 4 keeps scan 0x4B while its character changes from '4' to 0 without Num Lock.
const KeyCase kCases[] = {
    {"letter", SDL_SCANCODE_A, KMOD_NONE, K('a', 0x1E)},
    {"shifted letter", SDL_SCANCODE_Q, KMOD_LSHIFT, K('Q', 0x10)},
    {"caps lock letter", SDL_SCANCODE_M, KMOD_CAPS, K('M', 0x32)},
    {"caps lock and shift", SDL_SCANCODE_Z, KMOD_CAPS | KMOD_RSHIFT, K('z', 0x2C)},
    {"caps lock leaves digits", SDL_SCANCODE_1, KMOD_CAPS, K('1', 0x02)},
    {"shifted digit", SDL_SCANCODE_2, KMOD_LSHIFT, K('@', 0x03)},
    {"zero", SDL_SCANCODE_0, KMOD_NONE, K('0', 0x0B)},
    {"backquote", SDL_SCANCODE_GRAVE, KMOD_NONE, K('`', 0x29)},
    {"tilde", SDL_SCANCODE_GRAVE, KMOD_LSHIFT, K('~', 0x29)},
    {"semicolon", SDL_SCANCODE_SEMICOLON, KMOD_NONE, K(';', 0x27)},
    {"double quote", SDL_SCANCODE_APOSTROPHE, KMOD_RSHIFT, K('"', 0x28)},
    {"question mark", SDL_SCANCODE_SLASH, KMOD_LSHIFT, K('?', 0x35)},
    {"space", SDL_SCANCODE_SPACE, KMOD_NONE, K(' ', 0x39)},
    {"enter", SDL_SCANCODE_RETURN, KMOD_NONE, K(0x0D, 0x1C)},
    {"keypad enter", SDL_SCANCODE_KP_ENTER, KMOD_NONE, K(0x0D, 0x1C)},
    {"escape", SDL_SCANCODE_ESCAPE, KMOD_NONE, K(0x1B, 0x01)},
    {"backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, K(0x08, 0x0E)},
    {"tab", SDL_SCANCODE_TAB, KMOD_NONE, K(0x09, 0x0F)},
    {"shift tab", SDL_SCANCODE_TAB, KMOD_LSHIFT, K(0, 0x0F)},
    {"F1", SDL_SCANCODE_F1, KMOD_NONE, K(0, 59)},
    {"F10", SDL_SCANCODE_F10, KMOD_NONE, K(0, 68)},
    {"shift F1", SDL_SCANCODE_F1, KMOD_LSHIFT, K(0, 84)},
    {"alt F10", SDL_SCANCODE_F10, KMOD_LALT, K(0, 113)},
    {"F12 is not a BIOS key", SDL_SCANCODE_F12, KMOD_NONE, kDropped},
    {"up", SDL_SCANCODE_UP, KMOD_NONE, K(0, 0x48)},
    {"down", SDL_SCANCODE_DOWN, KMOD_NONE, K(0, 0x50)},
    {"left", SDL_SCANCODE_LEFT, KMOD_NONE, K(0, 0x4B)},
    {"right", SDL_SCANCODE_RIGHT, KMOD_NONE, K(0, 0x4D)},
    {"home", SDL_SCANCODE_HOME, KMOD_NONE, K(0, 0x47)},
    {"end", SDL_SCANCODE_END, KMOD_NONE, K(0, 0x4F)},
    {"page up", SDL_SCANCODE_PAGEUP, KMOD_NONE, K(0, 0x49)},
    {"page down", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, K(0, 0x51)},
    {"insert", SDL_SCANCODE_INSERT, KMOD_NONE, K(0, 0x52)},
    {"delete", SDL_SCANCODE_DELETE, KMOD_NONE, K(0, 0x53)},
    {"grey arrow ignores num lock", SDL_SCANCODE_LEFT, KMOD_NUM, K(0, 0x4B)},
    {"ctrl right", SDL_SCANCODE_RIGHT, KMOD_LCTRL, K(0, 0x74)},
    {"keypad 4 with num lock", SDL_SCANCODE_KP_4, KMOD_NUM, K('4', 0x4B)},
    {"keypad 4 without num lock", SDL_SCANCODE_KP_4, KMOD_NONE, K(0, 0x4B)},
    {"keypad 0 with num lock", SDL_SCANCODE_KP_0, KMOD_NUM, K('0', 0x52)},
    {"keypad 7 with num lock", SDL_SCANCODE_KP_7, KMOD_NUM, K('7', 0x47)},
    {"keypad 3 with num lock", SDL_SCANCODE_KP_3, KMOD_NUM, K('3', 0x51)},
    {"keypad point with num lock", SDL_SCANCODE_KP_PERIOD, KMOD_NUM, K('.', 0x53)},
    {"shift undoes num lock", SDL_SCANCODE_KP_8, KMOD_NUM | KMOD_LSHIFT, K(0, 0x48)},
    {"keypad 5 without num lock", SDL_SCANCODE_KP_5, KMOD_NONE, kDropped},
    {"keypad minus", SDL_SCANCODE_KP_MINUS, KMOD_NONE, K('-', 0x4A)},
    {"ctrl a", SDL_SCANCODE_A, KMOD_LCTRL, K(1, 0x1E)},
    {"ctrl c", SDL_SCANCODE_C, KMOD_RCTRL, K(3, 0x2E)},
    {"ctrl z with caps lock", SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_CAPS, K(26, 0x2C)},
    {"ctrl enter", SDL_SCANCODE_RETURN, KMOD_LCTRL, K(0x0A, 0x1C)},
    {"ctrl 1 is dropped", SDL_SCANCODE_1, KMOD_LCTRL, kDropped},
    {"alt x", SDL_SCANCODE_X, KMOD_LALT, K(0, 0x2D)},
    {"alt gr x", SDL_SCANCODE_X, KMOD_MODE, K(0, 0x2D)},
    {"alt wins over ctrl", SDL_SCANCODE_S, KMOD_LALT | KMOD_LCTRL, K(0, 0x1F)},
    {"alt 1", SDL_SCANCODE_1, KMOD_RALT, K(0, 120)},
    {"alt enter is not a BIOS key", SDL_SCANCODE_RETURN, KMOD_LALT, kDropped},
    {"ctrl break", SDL_SCANCODE_PAUSE, KMOD_LCTRL, K(0, 0)},
    {"pause alone", SDL_SCANCODE_PAUSE, KMOD_NONE, kDropped},
    {"a modifier alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, kDropped},
};

TEST(SdlKeyTable, TranslatesAsTheBios) {
  for (const KeyCase& c : kCases) {
    SCOPED_TRACE(c.name);
    std::optional<KeyEvent> got = TranslateKey(c.key, c.modifiers);
    // The ASSERT leaves the whole test on a mismatch, so later rows go unchecked; it also makes
    // reading c.expected below valid whenever got holds a value.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (got) {
      EXPECT_EQ(got->ascii, c.expected->ascii);
      EXPECT_EQ(got->scan, c.expected->scan);
    }
  }
}

// Every letter key types its own letter with its own scan code, in the order of the rows.
TEST(SdlKeyTable, LetterRowsFollowThePcLayout) {
  const std::string rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  // Scan codes rise by one within a row but jump between rows: 'p' is 0x10 + 9 = 0x19, while 'a'
  // starts again at 0x1E.
  const int firstScan[] = {0x10, 0x1E, 0x2C};
  for (int r = 0; r < 3; ++r) {
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      char letter = rows[r][i];
      // SDL numbers the letter scancodes alphabetically without gaps, so 'q' is SDL_SCANCODE_A +
      // 16.
      auto key = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
      SCOPED_TRACE(std::string(1, letter));
      EXPECT_EQ(TranslateKey(key, KMOD_NONE), K(letter, firstScan[r] + static_cast<int>(i)));
      // Alt removes the character but keeps the scan code.
      EXPECT_EQ(TranslateKey(key, KMOD_LALT), K(0, firstScan[r] + static_cast<int>(i)));
      // Ctrl gives the letter's place in the alphabet: 'c' becomes 3 and 'm' becomes 13, the same
      // character as Enter, with only the scan code (0x32 against 0x1C) telling them apart.
      EXPECT_EQ(TranslateKey(key, KMOD_LCTRL), K(letter - 'a' + 1, firstScan[r] + static_cast<int>(i)));
    }
  }
}

}  // namespace
