#pragma once
// The one line editor every input field of the program goes through, its keyboard
// layouts, the editing cursor and the program's two beeps.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "gfx/byte_string.h"

namespace gfx {

// Any value other than 1-4 is free text with the national layout (the screens pass 0).
enum class EditMode : std::int16_t {
  FreeText = 0,
  AsciiText = 1,
  LettersAndDigits = 2,
  Number = 3,
  LettersSpaceZero = 4,
};

inline constexpr std::size_t kEditCapacity = 160;

// A set of byte codes, usable in constant expressions.
class CodeSet {
 public:
  constexpr CodeSet() = default;
  constexpr CodeSet(std::initializer_list<std::uint8_t> codes) {
    for (std::uint8_t c : codes) Add(c);
  }
  static constexpr CodeSet Range(std::uint8_t first, std::uint8_t last) {
    CodeSet set;
    for (int c = first; c <= last; ++c) set.Add(static_cast<std::uint8_t>(c));
    return set;
  }
  constexpr void Add(std::uint8_t code) { words_[code / 64] |= std::uint64_t{1} << (code % 64); }
  constexpr bool Contains(std::uint8_t code) const { return (words_[code / 64] >> (code % 64)) & 1u; }
  constexpr CodeSet operator|(const CodeSet& other) const {
    CodeSet set = *this;
    for (std::size_t i = 0; i < words_.size(); ++i) set.words_[i] |= other.words_[i];
    return set;
  }

 private:
  std::array<std::uint64_t, 4> words_{};
};

inline constexpr CodeSet LeadingRefused = CodeSet{92, 235} | CodeSet::Range(204, 207) | CodeSet::Range(213, 228);

struct PairRule {
  CodeSet next;      // the byte being typed
  CodeSet previous;  // the last byte of the text
};

// Digits and punctuation that carry no marks.
inline constexpr CodeSet kBareSigns = CodeSet{34, 37, 40, 41, 44, 45, 63, 126} | CodeSet::Range(47, 57);

// Tested in this order; rule n is PairRules[n - 1]. Only rule 4 (no two backslashes in a
// row) holds outside the national layout.
inline constexpr std::array<PairRule, 8> PairRules = {{
    {CodeSet{205}, CodeSet{215}},
    {CodeSet{205, 222}, CodeSet{205, 216, 222}},
    {CodeSet{205, 222}, kBareSigns | CodeSet::Range(204, 214) | CodeSet::Range(217, 228) | CodeSet{235}},
    {CodeSet{92}, CodeSet{92}},
    {CodeSet{215, 216}, CodeSet{92}},
    {CodeSet{92}, CodeSet{215, 216}},
    {CodeSet{207, 223, 235} | CodeSet::Range(215, 221), kBareSigns | CodeSet::Range(204, 228) | CodeSet{235}},
    {CodeSet::Range(223, 228),
     kBareSigns | CodeSet::Range(204, 206) | CodeSet::Range(208, 214) | CodeSet::Range(222, 228)},
}};

// The number (1-8) of the first rule that refuses `next` after `previous`.
std::optional<int> RefusingPairRule(std::uint8_t next, std::uint8_t previous, bool national);

struct AltLetter {
  std::uint8_t scan = 0;
  std::uint8_t code = 0;
};
// clang-format off
inline constexpr std::array<AltLetter, 17> AltLetterTable = {{
    {16, 131}, {17, 130}, {18, 136}, {19, 137}, {20, 138}, {22, 129},
    {23, 139}, {24, 147}, {30, 132}, {32, 143}, {33, 144}, {35, 150},
    {37, 140}, {44, 133}, {45, 128}, {46, 135}, {48, 151},
}};
// clang-format on
std::optional<std::uint8_t> AltLetterCode(std::uint8_t scan);

struct NationalKey {
  std::uint8_t key = 0;   // the ASCII byte the key gives on a US keyboard
  std::uint8_t code = 0;  // the byte it yields in the national layout
};
// One entry for every printable key but backslash, backquote, '|' and '~'.
extern const std::array<NationalKey, 90> NationalKeyTable;
// The byte a key yields in the national layout; keys outside the table pass unchanged.
std::uint8_t NationalKeyCode(std::uint8_t key);

// The caller's text as the editor fills it: the editor writes straight into the
// caller's string, so whatever has been typed is there at every moment (also when a
// quit request ends the edit), and it never holds more than that string's capacity.
class EditText {
 public:
  template <std::size_t N>
  EditText(ByteString<N>& text) : length_(text.length), bytes_(text.bytes) {  // NOLINT: implicit by intent
    static_assert(N <= kEditCapacity);
  }
  std::size_t size() const { return std::min<std::size_t>(length_, bytes_.size()); }
  bool empty() const { return size() == 0; }
  bool full() const { return size() >= bytes_.size(); }
  std::uint8_t back() const { return bytes_[size() - 1]; }
  std::optional<std::uint8_t> before_back() const {
    if (size() < 2) return std::nullopt;
    return bytes_[size() - 2];
  }
  void Clear() { length_ = 0; }
  void PushBack(std::uint8_t code) { bytes_[length_++] = code; }
  void PopBack() { length_ = static_cast<std::uint8_t>(size() - 1); }

 private:
  std::uint8_t& length_;
  std::span<std::uint8_t> bytes_;
};

// Empties text and edits it until Enter. A byte that would take the pen beyond maxX, or
// that finds the text already holding its capacity, is refused with AlertBeep. A quit
// request thrown by the key read ends the edit and propagates; the text then holds the
// bytes kept so far.
void EditLine(EditMode mode, std::int16_t x, std::int16_t y, std::int16_t maxX, EditText text);
// The same edit, which also ends when an extended key with one of `endScans` arrives (a
// key the editor would otherwise refuse): it then gives that scan code, with the text
// holding, and the screen showing, what was typed so far. Nothing for an edit ended
// with Enter.
std::optional<std::uint8_t> EditLineUntil(EditMode mode, std::int16_t x, std::int16_t y, std::int16_t maxX,
                                          EditText text, std::span<const std::uint8_t> endScans);
// Our search box's edit: free text as EditLine, but Esc ends it and gives false, and
// `offered` stands in the field at the start: Enter takes it, the layout switch keeps
// it, any other key takes it away (Backspace only that, a typed byte replaces it). The
// other fields keep EditLine's rules.
bool EditOfferedLine(std::int16_t x, std::int16_t y, std::int16_t maxX, EditText text,
                     std::span<const std::uint8_t> offered);
// Removes the last byte of a non-empty text and erases it from the screen.
void EraseLastChar(std::int16_t& x, std::int16_t y, EditText text, bool national);
// Block (national layout) or bar (ASCII) cursor in the current colour.
void DrawTextCursor(std::int16_t x, std::int16_t y, bool national);

void AlertBeep();
void RefuseBeep();

}  // namespace gfx
