/*
 * Turns an SDL key press into the character and scan code pair the BIOS would have buffered, or
 * into nothing when the BIOS would buffer no key. The compile-time table kRows has one row per
 * physical key, with a cell for each of the normal, Shift, Ctrl and Alt states. TranslateKey finds
 * the row by scancode, picks one cell from the modifiers and returns its two bytes. Keys go by
 * position on a US keyboard, so the host's layout plays no part. Nothing here keeps state between
 * calls.
 */
#include "platform/sdl/key_table.h"

#include <array>

namespace platform::sdl {
namespace {

// One cell: what the BIOS buffers for one key in one shift state.
struct Cell {
  // Tells an empty cell from a real one whose character is 0, as extended keys have.
  bool present = false;
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
};
constexpr Cell kNoCell{};
// Takes ints so that rows can mix character literals and numbers; both values are cut to a byte,
// so they must lie in 0-255.
constexpr Cell C(int ascii, int scan) {
  return {true, static_cast<std::uint8_t>(ascii), static_cast<std::uint8_t>(scan)};
}
constexpr Cell X(int scan) { return C(0, scan); }  // an extended key: 0, then its scan code

enum class Kind {
  // Neither lock key affects these rows: with Caps Lock on, the 1 key still gives '1', not '!'.
  Plain,   // shift state picks the cell
  Letter,  // Caps Lock inverts Shift
  Keypad,  // Num Lock inverts Shift; the shifted cell is the digit
};

// A scancode should have one row only, since the lookup stops at the first match.
struct KeyRow {
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
  Kind kind = Kind::Plain;
  Cell normal, shift, ctrl, alt;
};

constexpr KeyRow Letter(SDL_Scancode key, char lower, int scan) {
  // Works out all four cells from the lowercase letter, which must be in a-z. For 'q' (113) they
  // are 'q', 'Q' (81), Ctrl-Q as 113 - 97 + 1 = 17, and for Alt a 0 with the scan code 0x10.
  return {key, Kind::Letter, C(lower, scan), C(lower - 'a' + 'A', scan), C(lower - 'a' + 1, scan), X(scan)};
}
// A Ctrl or Alt cell left out of a row means that combination gives no key at all; it does not
// fall back to the normal cell.
constexpr KeyRow Plain(SDL_Scancode key, Cell normal, Cell shift, Cell ctrl = kNoCell, Cell alt = kNoCell) {
  return {key, Kind::Plain, normal, shift, ctrl, alt};
}
// `navigation` without Num Lock, `digit` with it; Ctrl gives `ctrl` either way.
constexpr KeyRow Pad(SDL_Scancode key, Cell navigation, Cell digit, Cell ctrl = kNoCell) {
  // The Alt cell is always empty, so Alt with one of these keypad keys gives nothing.
  return {key, Kind::Keypad, navigation, digit, ctrl, kNoCell};
}

// clang-format off
constexpr std::array kRows = {
    // Letters, by physical position.
    Letter(SDL_SCANCODE_Q, 'q', 0x10), Letter(SDL_SCANCODE_W, 'w', 0x11),
    Letter(SDL_SCANCODE_E, 'e', 0x12), Letter(SDL_SCANCODE_R, 'r', 0x13),
    Letter(SDL_SCANCODE_T, 't', 0x14), Letter(SDL_SCANCODE_Y, 'y', 0x15),
    Letter(SDL_SCANCODE_U, 'u', 0x16), Letter(SDL_SCANCODE_I, 'i', 0x17),
    Letter(SDL_SCANCODE_O, 'o', 0x18), Letter(SDL_SCANCODE_P, 'p', 0x19),
    Letter(SDL_SCANCODE_A, 'a', 0x1E), Letter(SDL_SCANCODE_S, 's', 0x1F),
    Letter(SDL_SCANCODE_D, 'd', 0x20), Letter(SDL_SCANCODE_F, 'f', 0x21),
    Letter(SDL_SCANCODE_G, 'g', 0x22), Letter(SDL_SCANCODE_H, 'h', 0x23),
    Letter(SDL_SCANCODE_J, 'j', 0x24), Letter(SDL_SCANCODE_K, 'k', 0x25),
    Letter(SDL_SCANCODE_L, 'l', 0x26), Letter(SDL_SCANCODE_Z, 'z', 0x2C),
    Letter(SDL_SCANCODE_X, 'x', 0x2D), Letter(SDL_SCANCODE_C, 'c', 0x2E),
    Letter(SDL_SCANCODE_V, 'v', 0x2F), Letter(SDL_SCANCODE_B, 'b', 0x30),
    Letter(SDL_SCANCODE_N, 'n', 0x31), Letter(SDL_SCANCODE_M, 'm', 0x32),
    // The digit row (Alt+digit has scan codes of its own, 120-131).
    Plain(SDL_SCANCODE_1, C('1', 2), C('!', 2), kNoCell, X(0x78)),
    Plain(SDL_SCANCODE_2, C('2', 3), C('@', 3), X(3), X(0x79)),
    Plain(SDL_SCANCODE_3, C('3', 4), C('#', 4), kNoCell, X(0x7A)),
    Plain(SDL_SCANCODE_4, C('4', 5), C('$', 5), kNoCell, X(0x7B)),
    Plain(SDL_SCANCODE_5, C('5', 6), C('%', 6), kNoCell, X(0x7C)),
    Plain(SDL_SCANCODE_6, C('6', 7), C('^', 7), C(0x1E, 7), X(0x7D)),
    Plain(SDL_SCANCODE_7, C('7', 8), C('&', 8), kNoCell, X(0x7E)),
    Plain(SDL_SCANCODE_8, C('8', 9), C('*', 9), kNoCell, X(0x7F)),
    Plain(SDL_SCANCODE_9, C('9', 10), C('(', 10), kNoCell, X(0x80)),
    Plain(SDL_SCANCODE_0, C('0', 11), C(')', 11), kNoCell, X(0x81)),
    Plain(SDL_SCANCODE_MINUS, C('-', 0x0C), C('_', 0x0C), C(0x1F, 0x0C), X(0x82)),
    Plain(SDL_SCANCODE_EQUALS, C('=', 0x0D), C('+', 0x0D), kNoCell, X(0x83)),
    // US punctuation.
    Plain(SDL_SCANCODE_LEFTBRACKET, C('[', 0x1A), C('{', 0x1A), C(0x1B, 0x1A)),
    Plain(SDL_SCANCODE_RIGHTBRACKET, C(']', 0x1B), C('}', 0x1B), C(0x1D, 0x1B)),
    Plain(SDL_SCANCODE_SEMICOLON, C(';', 0x27), C(':', 0x27)),
    Plain(SDL_SCANCODE_APOSTROPHE, C('\'', 0x28), C('"', 0x28)),
    Plain(SDL_SCANCODE_GRAVE, C('`', 0x29), C('~', 0x29)),
    Plain(SDL_SCANCODE_BACKSLASH, C('\\', 0x2B), C('|', 0x2B), C(0x1C, 0x2B)),
    Plain(SDL_SCANCODE_NONUSBACKSLASH, C('\\', 0x2B), C('|', 0x2B), C(0x1C, 0x2B)),
    Plain(SDL_SCANCODE_COMMA, C(',', 0x33), C('<', 0x33)),
    Plain(SDL_SCANCODE_PERIOD, C('.', 0x34), C('>', 0x34)),
    Plain(SDL_SCANCODE_SLASH, C('/', 0x35), C('?', 0x35)),
    Plain(SDL_SCANCODE_SPACE, C(' ', 0x39), C(' ', 0x39), C(' ', 0x39), C(' ', 0x39)),
    // Control keys.
    Plain(SDL_SCANCODE_ESCAPE, C(0x1B, 1), C(0x1B, 1), C(0x1B, 1)),
    Plain(SDL_SCANCODE_BACKSPACE, C(8, 0x0E), C(8, 0x0E), C(0x7F, 0x0E)),
    Plain(SDL_SCANCODE_TAB, C(9, 0x0F), X(0x0F)),
    Plain(SDL_SCANCODE_RETURN, C(0x0D, 0x1C), C(0x0D, 0x1C), C(0x0A, 0x1C)),
    // F1-F10: plain 59-68, Shift 84-93, Ctrl 94-103, Alt 104-113.
    Plain(SDL_SCANCODE_F1, X(59), X(84), X(94), X(104)),
    Plain(SDL_SCANCODE_F2, X(60), X(85), X(95), X(105)),
    Plain(SDL_SCANCODE_F3, X(61), X(86), X(96), X(106)),
    Plain(SDL_SCANCODE_F4, X(62), X(87), X(97), X(107)),
    Plain(SDL_SCANCODE_F5, X(63), X(88), X(98), X(108)),
    Plain(SDL_SCANCODE_F6, X(64), X(89), X(99), X(109)),
    Plain(SDL_SCANCODE_F7, X(65), X(90), X(100), X(110)),
    Plain(SDL_SCANCODE_F8, X(66), X(91), X(101), X(111)),
    Plain(SDL_SCANCODE_F9, X(67), X(92), X(102), X(112)),
    Plain(SDL_SCANCODE_F10, X(68), X(93), X(103), X(113)),
    // The cursor block between the main keys and the keypad.
    Plain(SDL_SCANCODE_HOME, X(0x47), X(0x47), X(0x77)),
    Plain(SDL_SCANCODE_UP, X(0x48), X(0x48)),
    Plain(SDL_SCANCODE_PAGEUP, X(0x49), X(0x49), X(0x84)),
    Plain(SDL_SCANCODE_LEFT, X(0x4B), X(0x4B), X(0x73)),
    Plain(SDL_SCANCODE_RIGHT, X(0x4D), X(0x4D), X(0x74)),
    Plain(SDL_SCANCODE_END, X(0x4F), X(0x4F), X(0x75)),
    Plain(SDL_SCANCODE_DOWN, X(0x50), X(0x50)),
    Plain(SDL_SCANCODE_PAGEDOWN, X(0x51), X(0x51), X(0x76)),
    Plain(SDL_SCANCODE_INSERT, X(0x52), X(0x52)),
    Plain(SDL_SCANCODE_DELETE, X(0x53), X(0x53)),
    // The keypad: the cursor keys, or digits with Num Lock.
    Pad(SDL_SCANCODE_KP_7, X(0x47), C('7', 0x47), X(0x77)),
    Pad(SDL_SCANCODE_KP_8, X(0x48), C('8', 0x48)),
    Pad(SDL_SCANCODE_KP_9, X(0x49), C('9', 0x49), X(0x84)),
    Pad(SDL_SCANCODE_KP_4, X(0x4B), C('4', 0x4B), X(0x73)),
    Pad(SDL_SCANCODE_KP_5, kNoCell, C('5', 0x4C)),
    Pad(SDL_SCANCODE_KP_6, X(0x4D), C('6', 0x4D), X(0x74)),
    Pad(SDL_SCANCODE_KP_1, X(0x4F), C('1', 0x4F), X(0x75)),
    Pad(SDL_SCANCODE_KP_2, X(0x50), C('2', 0x50)),
    Pad(SDL_SCANCODE_KP_3, X(0x51), C('3', 0x51), X(0x76)),
    Pad(SDL_SCANCODE_KP_0, X(0x52), C('0', 0x52)),
    Pad(SDL_SCANCODE_KP_PERIOD, X(0x53), C('.', 0x53)),
    Plain(SDL_SCANCODE_KP_DIVIDE, C('/', 0x35), C('/', 0x35)),
    Plain(SDL_SCANCODE_KP_MULTIPLY, C('*', 0x37), C('*', 0x37)),
    Plain(SDL_SCANCODE_KP_MINUS, C('-', 0x4A), C('-', 0x4A)),
    Plain(SDL_SCANCODE_KP_PLUS, C('+', 0x4E), C('+', 0x4E)),
    Plain(SDL_SCANCODE_KP_ENTER, C(0x0D, 0x1C), C(0x0D, 0x1C), C(0x0A, 0x1C)),
};
// clang-format on

const KeyRow* FindRow(SDL_Scancode key) {
  // A plain linear search is enough for one lookup per key press. The pointer returned stays
  // valid, as the table lives as long as the program; keys without a row, such as F12, give null.
  for (const KeyRow& row : kRows)
    if (row.key == key) return &row;
  return nullptr;
}

}  // namespace

// An empty result means there is nothing to buffer, which differs from a returned pair of zeros:
// Input::Handle queues the latter as a key.
std::optional<KeyEvent> TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers) {
  // KMOD_MODE is AltGr on many layouts; it counts as Alt here, so it picks the Alt cell rather
  // than a layout's third symbol.
  const bool alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;

  // Ctrl-Break leaves the BIOS's empty word 0000h; the run-time's keyboard makes it 3.
  if (scancode == SDL_SCANCODE_PAUSE) {
    // This key has no row in the table, so it must be dealt with before the lookup. Only Ctrl
    // matters: without it Pause gives nothing, and Shift or Alt held as well changes nothing.
    if (ctrl) return KeyEvent{0, 0};
    return std::nullopt;
  }
  const KeyRow* row = FindRow(scancode);
  if (row == nullptr) return std::nullopt;

  // The BIOS looks at Alt first, then Ctrl, then the shift state.
  Cell cell;
  // The first modifier that matches decides alone, even when its cell is empty. Ctrl+Alt+A gives
  // the Alt cell of A, Ctrl+Alt+Tab gives nothing, and Ctrl+Shift+2 gives the same as Ctrl+2.
  if (alt) {
    cell = row->alt;
  } else if (ctrl) {
    cell = row->ctrl;
  } else {
    bool shifted = shift;
    // The lock inverts Shift rather than forcing capitals: with Caps Lock on, Q gives 'Q' and
    // Shift+Q gives 'q'. Ctrl and Alt combinations never get here, so the locks do not alter them.
    if (row->kind == Kind::Letter && (modifiers & KMOD_CAPS)) shifted = !shifted;
    // With Num Lock on, keypad 7 gives '7' and Shift turns it back into Home; with it off, the two
    // swap. Keypad 5 has no navigation cell, so it gives a key only in the digit state.
    if (row->kind == Kind::Keypad && (modifiers & KMOD_NUM)) shifted = !shifted;
    cell = shifted ? row->shift : row->normal;
  }
  // Catches combinations the row leaves empty, such as Ctrl+1, which would otherwise come out as a
  // pair of zeros and look like Ctrl-Break.
  if (!cell.present) return std::nullopt;
  return KeyEvent{cell.ascii, cell.scan};
}

}  // namespace platform::sdl
