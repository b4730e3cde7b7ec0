#include "gfx/editor.h"

#include <algorithm>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "platform/key_codes.h"

namespace gfx {
namespace {

// The national layout by key position, written with the letters themselves so that it
// holds whatever code each letter has. Where the standard layout has a character the
// code lacks, the key gives its nearest kin: the Thai digits' keys the ASCII digits,
// Shift+1 the '%' that lost its key to the layout switch, 1 (LAKKHANGYAO) SARA AA,
// Shift+/ (LU) RU, and Shift+7 YAMAKKAN as in the later revision of the layout.
struct KeyLetter {
  char key;
  char32_t letter;
};
// clang-format off
constexpr KeyLetter kKeyLetters[] = {
    {'1', U'า'}, {'2', U'/'},  {'3', U'-'},  {'4', U'ภ'}, {'5', U'ถ'}, {'6', U'ุ'},
    {'7', U'ึ'}, {'8', U'ค'}, {'9', U'ต'}, {'0', U'จ'}, {'-', U'ข'}, {'=', U'ช'},
    {'q', U'ๆ'}, {'w', U'ไ'}, {'e', U'ำ'}, {'r', U'พ'}, {'t', U'ะ'}, {'y', U'ั'},
    {'u', U'ี'}, {'i', U'ร'}, {'o', U'น'}, {'p', U'ย'}, {'[', U'บ'}, {']', U'ล'},
    {'a', U'ฟ'}, {'s', U'ห'}, {'d', U'ก'}, {'f', U'ด'}, {'g', U'เ'}, {'h', U'้'},
    {'j', U'่'}, {'k', U'า'}, {'l', U'ส'}, {';', U'ว'}, {'\'', U'ง'},
    {'z', U'ผ'}, {'x', U'ป'}, {'c', U'แ'}, {'v', U'อ'}, {'b', U'ิ'}, {'n', U'ื'},
    {'m', U'ท'}, {',', U'ม'}, {'.', U'ใ'}, {'/', U'ฝ'},

    {'!', U'%'}, {'@', U'1'}, {'#', U'2'}, {'$', U'3'}, {'%', U'4'}, {'^', U'ู'},
    {'&', U'\u0E4E'}, {'*', U'5'}, {'(', U'6'}, {')', U'7'}, {'_', U'8'}, {'+', U'9'},
    {'Q', U'0'}, {'W', U'"'}, {'E', U'ฎ'}, {'R', U'ฑ'}, {'T', U'ธ'}, {'Y', U'ํ'},
    {'U', U'๊'}, {'I', U'ณ'}, {'O', U'ฯ'}, {'P', U'ญ'}, {'{', U'ฐ'}, {'}', U','},
    {'A', U'ฤ'}, {'S', U'ฆ'}, {'D', U'ฏ'}, {'F', U'โ'}, {'G', U'ฌ'}, {'H', U'็'},
    {'J', U'๋'}, {'K', U'ษ'}, {'L', U'ศ'}, {':', U'ซ'}, {'"', U'.'},
    {'Z', U'('}, {'X', U')'}, {'C', U'ฉ'}, {'V', U'ฮ'}, {'B', U'ฺ'}, {'N', U'์'},
    {'M', U'?'}, {'<', U'ฒ'}, {'>', U'ฬ'}, {'?', U'ฤ'},
};
// clang-format on
static_assert(std::size(kKeyLetters) == 90);

// consteval makes the throw a build failure, so a letter added to the layout without a code cannot
// reach a running program.
consteval std::uint8_t CodeOf(char32_t letter) {
  std::optional<std::uint8_t> code = CodeForUnicode(letter);
  if (!code) throw "a key of the national layout has a letter without a code";
  return *code;
}

consteval std::array<NationalKey, 90> BuildNationalKeyTable() {
  std::array<NationalKey, 90> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = {static_cast<std::uint8_t>(kKeyLetters[i].key), CodeOf(kKeyLetters[i].letter)};
  }
  return table;
}

constexpr std::array<NationalKey, 90> kNationalKeys = BuildNationalKeyTable();

constexpr std::array<std::uint8_t, 128> BuildKeyLookup() {
  std::array<std::uint8_t, 128> lookup{};
  for (std::size_t key = 0; key < lookup.size(); ++key) lookup[key] = static_cast<std::uint8_t>(key);
  // Translates once, from the raw key: '2' gives '/', which is not then looked up as the '/' key.
  // Keys without an entry keep their own byte, so Backspace, Enter and backquote come through
  // unchanged.
  for (const NationalKey& entry : kNationalKeys) lookup[entry.key] = entry.code;
  return lookup;
}
constexpr std::array<std::uint8_t, 128> kKeyLookup = BuildKeyLookup();

using namespace platform::keys;
constexpr std::uint8_t kLayoutSwitch = 96;

// A key as the editor reads it: an extended key's byte is its scan code.
struct EditKey {
  std::uint8_t byte = 0;
  bool extended = false;
};

// An extended key arrives as 0 followed by its scan code. Both have to be read together, or the
// scan code would be taken for a character at the next read.
EditKey ReadEditKey() {
  auto first = static_cast<std::uint8_t>(platform::ReadKey());
  if (first != 0) return {first, false};
  return {static_cast<std::uint8_t>(platform::ReadKey()), true};
}

// Judges the key as typed, before the national layout translates it.
bool AcceptedByMode(EditMode mode, std::uint8_t b) {
  auto in = [b](char lo, char hi) { return b >= static_cast<std::uint8_t>(lo) && b <= static_cast<std::uint8_t>(hi); };
  switch (mode) {
    case EditMode::AsciiText: return b >= 32 && b <= 127;
    case EditMode::LettersAndDigits: return in('0', '9') || in('A', 'Z') || in('a', 'z');
    case EditMode::Number: return in('0', '9') || b == '-' || b == '.';
    case EditMode::LettersSpaceZero: return in('A', 'Z') || in('a', 'z') || b == ' ' || b == '0';
    default: return b >= 32 || b == kLayoutSwitch;
  }
}

// Compares the number, so values outside the enum, such as 7, are free text, matching the default
// case of AcceptedByMode.
bool IsFreeText(EditMode mode) {
  auto m = static_cast<std::int16_t>(mode);
  return m < 1 || m > 4;
}

// What an edit may do beyond the design's rules: end on some extended keys, end on
// Esc, and start with a text standing in the field.
struct EditOptions {
  std::span<const std::uint8_t> endScans;
  bool escEnds = false;
  std::span<const std::uint8_t> offered;
};

// Reads until a key is accepted; each refused key sounds RefuseBeep once. An extended
// key of `endScans` is taken as it is, and so is Esc when it ends the edit.
EditKey ReadAcceptedByte(EditMode mode, bool national, const EditOptions& options) {
  for (;;) {
    EditKey key = ReadEditKey();
    if (key.extended && std::ranges::find(options.endScans, key.byte) != options.endScans.end()) return key;
    if (!key.extended && key.byte == kEsc && options.escEnds) return key;
    if (key.extended) {
      bool altAllowed = !national && (IsFreeText(mode) || mode == EditMode::AsciiText);
      if (altAllowed) {
        if (std::optional<std::uint8_t> code = AltLetterCode(key.byte)) return {*code, false};
      }
    } else if (key.byte == kBackspace || key.byte == kEnter || AcceptedByMode(mode, key.byte)) {
      return {key.byte, false};
    }
    RefuseBeep();
  }
}

// national has to be the value the cursor was drawn with, as it selects the shape to paint over.
void RemoveCursor(std::int16_t x, std::int16_t y, bool national, int colour) {
  SetColorBlack();
  DrawTextCursor(x, y, national);
  graph::SetColor(colour);
}

}  // namespace

const std::array<NationalKey, 90> NationalKeyTable = kNationalKeys;

std::uint8_t NationalKeyCode(std::uint8_t key) { return key < kKeyLookup.size() ? kKeyLookup[key] : key; }

std::optional<std::uint8_t> AltLetterCode(std::uint8_t scan) {
  for (const AltLetter& entry : AltLetterTable) {
    if (entry.scan == scan) return entry.code;
  }
  return std::nullopt;
}

std::optional<int> RefusingPairRule(std::uint8_t next, std::uint8_t previous, bool national) {
  for (std::size_t i = 0; i < PairRules.size(); ++i) {
    // Index of rule 4, the one tested in both layouts. For example, 217 after 204 is refused by
    // rule 7 in the national layout and by no rule outside it.
    constexpr std::size_t kBackslashRule = 3;
    if (!national && i != kBackslashRule) continue;
    if (PairRules[i].next.Contains(next) && PairRules[i].previous.Contains(previous)) {
      return static_cast<int>(i + 1);
    }
  }
  return std::nullopt;
}

void AlertBeep() {
  platform::Sound(440);
  platform::Delay(100);
  platform::NoSound();
}

void RefuseBeep() {
  platform::Sound(1500);
  platform::Delay(50);
  platform::NoSound();
}

void DrawTextCursor(std::int16_t x, std::int16_t y, bool national) {
  int colour = graph::GetColor();
  for (int row = national ? 3 : 10; row <= 11; ++row) {
    for (int column = x + 1; column <= x + 7; ++column) graph::PutPixel(column, y + row, colour);
  }
}

void EraseLastChar(std::int16_t& x, std::int16_t y, EditText text, bool national) {
  StateSaver saved;
  std::uint8_t last = text.back();
  std::uint8_t before = text.before_back().value_or(32);
  if (IsNonSpacingMark(last)) {
    // Drawn after these, the mark was lifted over them; the glyph gets 32 as its
    // predecessor here, so the lift is applied by hand.
    std::int16_t markX = x;
    std::int16_t markY = y;
    bool overUpperPart = before == 207 || (before >= 217 && before <= 221);
    if (last >= 224 && last <= 228 && overUpperPart) {
      markY = static_cast<std::int16_t>(y - 5);
      if (before == 207) markX = static_cast<std::int16_t>(x - 8);
    }
    SetColorBlack();
    DrawGlyph(last, 32, markX, markY);
  } else {
    SetColorBlack();
    DrawTextCursor(x, y, national);
    x = static_cast<std::int16_t>(x - 8);
    std::int16_t glyphY = y;
    DrawGlyph(last, 32, x, glyphY);
  }
  text.PopBack();
}

namespace {

// How an edit ended: Enter, Esc, or the scan code of an extended key.
struct EditEnd {
  bool escaped = false;
  std::optional<std::uint8_t> scan;
};

EditEnd Edit(EditMode mode, std::int16_t x, std::int16_t y, std::int16_t maxX, EditText text,
             const EditOptions& options) {
  const int colour = graph::GetColor();
  const bool freeText = IsFreeText(mode);
  bool national = freeText;
  text.Clear();
  // The offered text stands whole until the first key that is neither Enter nor the
  // layout switch, which takes it away.
  const std::int16_t startX = x;
  bool offerStands = false;
  if (!options.offered.empty()) {
    for (std::uint8_t code : options.offered) {
      if (text.full()) break;
      text.PushBack(code);
    }
    DrawText(x, y, options.offered.first(text.size()));
    x = static_cast<std::int16_t>(x + 8 * CountedCells(options.offered.first(text.size())));
    offerStands = true;
  }
  std::uint8_t b = 0;
  do {
    graph::SetColor(colour);
    DrawTextCursor(x, y, national);
    const EditKey key = ReadAcceptedByte(mode, national, options);
    if (key.extended || key.byte == kEsc) {
      RemoveCursor(x, y, national, colour);
      return {!key.extended, key.extended ? std::optional<std::uint8_t>(key.byte) : std::nullopt};
    }
    b = key.byte;
    if (national) b = NationalKeyCode(b);
    if (offerStands && b != kEnter && !(freeText && b == kLayoutSwitch)) {
      offerStands = false;
      RemoveCursor(x, y, national, colour);
      SetColorBlack();
      DrawText(startX, y, options.offered.first(text.size()));
      graph::SetColor(colour);
      x = startX;
      text.Clear();
      if (b == kBackspace) continue;
    }

    if (freeText && b == kLayoutSwitch) {
      AlertBeep();
      RemoveCursor(x, y, national, colour);
      national = !national;
    } else if (b == kBackspace) {
      if (text.empty()) {
        AlertBeep();
      } else {
        EraseLastChar(x, y, text, national);
      }
    } else if (b == kEnter) {
    } else if (text.empty() && LeadingRefused.Contains(b)) {
      AlertBeep();
    } else {
      std::uint8_t previous = text.empty() ? 32 : text.back();
      if (RefusingPairRule(b, previous, national) || text.full()) {
        AlertBeep();
        continue;
      }
      RemoveCursor(x, y, national, colour);
      const std::int16_t penX = x;
      std::int16_t glyphY = y;
      DrawGlyph(b, previous, x, glyphY);
      x = static_cast<std::int16_t>(x + 8);
      if (x > maxX) {
        x = penX;
        AlertBeep();
        SetColorBlack();
        std::int16_t eraseX = penX;
        DrawGlyph(b, previous, eraseX, glyphY);
        graph::SetColor(colour);
      } else {
        text.PushBack(b);
      }
    }
  } while (b != kEnter);
  RemoveCursor(x, y, national, colour);
  return {};
}

}  // namespace

void EditLine(EditMode mode, std::int16_t x, std::int16_t y, std::int16_t maxX, EditText text) {
  Edit(mode, x, y, maxX, text, {});
}

std::optional<std::uint8_t> EditLineUntil(EditMode mode, std::int16_t x, std::int16_t y, std::int16_t maxX,
                                          EditText text, std::span<const std::uint8_t> endScans) {
  return Edit(mode, x, y, maxX, text, {.endScans = endScans, .escEnds = false, .offered = {}}).scan;
}

bool EditOfferedLine(std::int16_t x, std::int16_t y, std::int16_t maxX, EditText text,
                     std::span<const std::uint8_t> offered) {
  return !Edit(EditMode::FreeText, x, y, maxX, text, {.endScans = {}, .escEnds = true, .offered = offered}).escaped;
}

}  // namespace gfx
