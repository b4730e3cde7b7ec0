/*
 * Looks up the character and scan code pair the BIOS would deliver for a printable character or
 * for a key's written name. Two constant tables hold the plain cases. Shift+F, Ctrl+ and Alt+
 * combinations are worked out from their parts, the last two through the character table. Both
 * lookups return nothing for input they do not know and leave the error message to the caller.
 */
#include "platform/headless/bios_keys.h"

#include <cstdint>

namespace platform::headless {
namespace {

// One scan code serves both characters, because it stands for the key itself; Shift shows only in
// the character.
struct CharacterKey {
  char plain;
  char shifted;
  std::uint8_t scan;
};

// clang-format off
constexpr CharacterKey kCharacterKeys[] = {
    {'`', '~', 0x29},  {'1', '!', 0x02},  {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
    {'5', '%', 0x06},  {'6', '^', 0x07},  {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A},
    {'0', ')', 0x0B},  {'-', '_', 0x0C},  {'=', '+', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},
    {'e', 'E', 0x12},  {'r', 'R', 0x13},  {'t', 'T', 0x14}, {'y', 'Y', 0x15}, {'u', 'U', 0x16},
    {'i', 'I', 0x17},  {'o', 'O', 0x18},  {'p', 'P', 0x19}, {'[', '{', 0x1A}, {']', '}', 0x1B},
    {'\\', '|', 0x2B}, {'a', 'A', 0x1E},  {'s', 'S', 0x1F}, {'d', 'D', 0x20}, {'f', 'F', 0x21},
    {'g', 'G', 0x22},  {'h', 'H', 0x23},  {'j', 'J', 0x24}, {'k', 'K', 0x25}, {'l', 'L', 0x26},
    {';', ':', 0x27},  {'\'', '"', 0x28}, {'z', 'Z', 0x2C}, {'x', 'X', 0x2D}, {'c', 'C', 0x2E},
    {'v', 'V', 0x2F},  {'b', 'B', 0x30},  {'n', 'N', 0x31}, {'m', 'M', 0x32}, {',', '<', 0x33},
    {'.', '>', 0x34},  {'/', '?', 0x35},  {' ', ' ', 0x39},
};
// clang-format on

struct NamedKey {
  std::string_view name;
  KeyEvent key;
};

// Cursor and function keys are extended keys (character 0); the keypad types digits
// because Num Lock is on; Ctrl-Break leaves the BIOS's empty word 0000h.
// clang-format off
constexpr NamedKey kNamedKeys[] = {
    {"Enter", {13, 0x1C}},     {"Esc", {27, 0x01}},      {"Backspace", {8, 0x0E}},
    {"Tab", {9, 0x0F}},        {"Space", {32, 0x39}},    {"F1", {0, 0x3B}},
    {"F2", {0, 0x3C}},         {"F3", {0, 0x3D}},        {"F4", {0, 0x3E}},
    {"F5", {0, 0x3F}},         {"F6", {0, 0x40}},        {"F7", {0, 0x41}},
    {"F8", {0, 0x42}},         {"F9", {0, 0x43}},        {"F10", {0, 0x44}},
    {"Up", {0, 0x48}},         {"Down", {0, 0x50}},      {"Left", {0, 0x4B}},
    {"Right", {0, 0x4D}},      {"Home", {0, 0x47}},      {"End", {0, 0x4F}},
    {"PgUp", {0, 0x49}},       {"PgDn", {0, 0x51}},      {"Ins", {0, 0x52}},
    {"Del", {0, 0x53}},        {"KP0", {'0', 0x52}},     {"KP1", {'1', 0x4F}},
    {"KP2", {'2', 0x50}},      {"KP3", {'3', 0x51}},     {"KP4", {'4', 0x4B}},
    {"KP5", {'5', 0x4C}},      {"KP6", {'6', 0x4D}},     {"KP7", {'7', 0x47}},
    {"KP8", {'8', 0x48}},      {"KP9", {'9', 0x49}},     {"CtrlBreak", {0, 0x00}},
};
// clang-format on

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The lengths are compared first because the loop indexes both names by the length of `a`.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<KeyEvent> KeyForCharacter(char c) {
  for (const auto& key : kCharacterKeys) {
    // The character goes out as it came in, so 'a' gives {97, 0x1E} and 'A' gives {65, 0x1E}.
    if (c == key.plain || c == key.shifted) return KeyEvent{static_cast<std::uint8_t>(c), key.scan};
  }
  return std::nullopt;
}

std::optional<KeyEvent> KeyForName(std::string_view name) {
  for (const auto& key : kNamedKeys)
    if (SameName(name, key.name)) return key.key;
  // Shift+F1 to Shift+F10 are extended keys with their own scan codes, 84-93.
  if (constexpr std::string_view kShift = "Shift+F";
      name.size() > kShift.size() && SameName(name.substr(0, kShift.size()), kShift)) {
    const std::string_view number = name.substr(kShift.size());
    int n = 0;
    // Any character that is no digit, or a digit after n has reached 10, turns n into 99, which
    // then sticks and fails the range check. "10" goes 1, 10 and passes; "100" and "1x" end at 99.
    for (char c : number) n = c >= '0' && c <= '9' && n < 10 ? n * 10 + (c - '0') : 99;
    if (n < 1 || n > 10) return std::nullopt;
    return KeyEvent{0, static_cast<std::uint8_t>(0x54 + n - 1)};
  }
  // Ctrl+letter gives the control character 1-26, Alt+letter an extended key; both keep
  // the letter's scan code.
  for (std::string_view prefix : {std::string_view("Ctrl+"), std::string_view("Alt+")}) {
    // Exactly one character may follow the prefix, so "Alt+F1" matches neither pass and ends as
    // unknown.
    if (name.size() != prefix.size() + 1 || !SameName(name.substr(0, prefix.size()), prefix)) continue;
    char letter = Lower(name.back());
    if (letter < 'a' || letter > 'z') return std::nullopt;
    // The dereference relies on the range check above and on the table holding all 26 letters.
    KeyEvent key = *KeyForCharacter(letter);
    // "Ctrl+C" becomes {3, 0x2E} and "Alt+X" becomes {0, 0x2D}. The exact comparison is enough
    // here because `prefix` is the loop's own constant, not the typed text.
    key.ascii = prefix == "Ctrl+" ? static_cast<std::uint8_t>(letter - 'a' + 1) : 0;
    return key;
  }
  return std::nullopt;
}

}  // namespace platform::headless
