#pragma once
// The program's 8-bit character code: what each code is (glyph or not, how far it moves
// the pen, whether centring counts it), the code sets the text drawing rests on, and the
// one table that ties every code with a glyph to a Unicode character.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

inline constexpr int kCellWidth = 8;

// The line editor's layout switch and code 20 draw nothing and take no cell.
constexpr bool IsSkippedCode(std::uint8_t code) { return code == 20 || code == 96; }

// Marks drawn in the cell of the code before them.
constexpr bool IsNonSpacingMark(std::uint8_t code) {
  return code == 92 || code == 205 || (code >= 215 && code <= 228) || code == 235;
}
// Marks above the previous cell after which a stacked mark is lifted.
constexpr bool IsUpperMark(std::uint8_t code) { return code >= 217 && code <= 222; }
// The spacing code whose glyph reaches back over the previous cell.
inline constexpr std::uint8_t kOverhangBase = 207;
// Marks lifted over a preceding upper mark or the overhang of kOverhangBase.
constexpr bool IsStackedMark(std::uint8_t code) {
  return code == 205 || code == 222 || (code >= 224 && code <= 228) || code == 235;
}
// Codes counted as one cell when a text is centred. Deliberately not the set of codes
// that advance the pen: 205 counts though it takes no cell, controls and 127-159 do not.
constexpr bool IsCentringCode(std::uint8_t code) {
  return (code >= 32 && code <= 91) || (code >= 93 && code <= 95) || (code >= 97 && code <= 126) ||
         (code >= 160 && code <= 214);
}

// clang-format off
constexpr bool IsAltLetter(std::uint8_t code) {
  switch (code) {
    case 128: case 129: case 130: case 131: case 132: case 133:
    case 135: case 136: case 137: case 138: case 139: case 140:
    case 143: case 144: case 147: case 150: case 151:
      return true;
    default:
      return false;
  }
}
// clang-format on
constexpr bool IsNationalCode(std::uint8_t code) { return (code >= 161 && code <= 228) || code == 235; }
// The 180 codes that have a glyph (code 32's is blank).
constexpr bool HasGlyph(std::uint8_t code) {
  return (code >= 32 && code <= 126 && code != 96) || IsAltLetter(code) || IsNationalCode(code);
}

// How far DrawText moves the pen for a code.
constexpr int Advance(std::uint8_t code) { return IsSkippedCode(code) || IsNonSpacingMark(code) ? 0 : kCellWidth; }

// The centring rule's cell count of a text.
constexpr std::size_t CountedCells(std::span<const std::uint8_t> text) {
  std::size_t n = 0;
  for (std::uint8_t code : text) n += IsCentringCode(code) ? 1 : 0;
  return n;
}

namespace detail {

// Code -> Unicode for every code with a glyph, 0 for the others.
//  - 32-126 are ASCII as themselves, except 92, which draws a rule under the previous
//    cell and is the combining low line; 96 has no glyph.
//  - 128-151: the accented Latin letters typed with Alt.
//  - 161-203: the Thai consonants in alphabetical order (ฃ ฅ ฦ are not in the code);
//    they are the codes that carry marks.
//  - 204, 206, 213, 214: vowels and signs that neither begin a word nor carry marks;
//    207 SARA AM, whose ring stands over the previous cell; 208-212 the leading vowels.
//  - Marks under the previous cell: 205 PHINTHU, 215 SARA U, 216 SARA UU.
//  - Marks over it: 217-221 the upper vowels, 222 NIKHAHIT, 223 MAITAIKHU, 224-227 the
//    tone marks, 228 THANTHAKHAT, 235 YAMAKKAN.
constexpr std::array<char32_t, 256> MakeUnicodeTable() {
  std::array<char32_t, 256> table{};
  for (int c = 32; c <= 126; ++c) table[c] = static_cast<char32_t>(c);
  table[92] = U'\u0332';
  table[96] = 0;

  // clang-format off
  constexpr char32_t kAltLetters[][2] = {
      {128, U'Ç'}, {129, U'ü'}, {130, U'é'}, {131, U'â'}, {132, U'ä'}, {133, U'à'},
      {135, U'ç'}, {136, U'ê'}, {137, U'ë'}, {138, U'è'}, {139, U'ï'}, {140, U'î'},
      {143, U'È'}, {144, U'É'}, {147, U'ô'}, {150, U'û'}, {151, U'ù'},
  };
  // clang-format on
  for (const auto& [code, letter] : kAltLetters) table[code] = letter;

  constexpr char32_t kConsonants[] = U"กขคฆงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรฤลวศษสหฬอฮ";
  static_assert(std::size(kConsonants) - 1 == 43);
  for (std::size_t i = 0; i + 1 < std::size(kConsonants); ++i) table[161 + i] = kConsonants[i];

  // clang-format off
  constexpr char32_t kOthers[][2] = {
      {204, U'ะ'},      {206, U'า'},      {207, U'ำ'},      {208, U'เ'},      {209, U'แ'},
      {210, U'โ'},      {211, U'ใ'},      {212, U'ไ'},      {213, U'ๆ'},      {214, U'ฯ'},
      {205, U'\u0E3A'}, {215, U'\u0E38'}, {216, U'\u0E39'}, {217, U'\u0E31'}, {218, U'\u0E34'},
      {219, U'\u0E35'}, {220, U'\u0E36'}, {221, U'\u0E37'}, {222, U'\u0E4D'}, {223, U'\u0E47'},
      {224, U'\u0E48'}, {225, U'\u0E49'}, {226, U'\u0E4A'}, {227, U'\u0E4B'}, {228, U'\u0E4C'},
      {235, U'\u0E4E'},
  };
  // clang-format on
  for (const auto& [code, letter] : kOthers) table[code] = letter;
  return table;
}

inline constexpr std::array<char32_t, 256> kUnicodeOfCode = MakeUnicodeTable();

}  // namespace detail

constexpr std::optional<char32_t> UnicodeForCode(std::uint8_t code) {
  char32_t u = detail::kUnicodeOfCode[code];
  if (u == 0) return std::nullopt;
  return u;
}

constexpr std::optional<std::uint8_t> CodeForUnicode(char32_t u) {
  if (u == 0) return std::nullopt;
  if (u >= 32 && u <= 126) {
    if (u == U'\\' || u == U'`') return std::nullopt;
    return static_cast<std::uint8_t>(u);
  }
  for (int code = 127; code < 256; ++code)
    if (detail::kUnicodeOfCode[code] == u) return static_cast<std::uint8_t>(code);
  if (u == U'\u0332') return 92;
  return std::nullopt;
}

// Latin letters in one case, for matching without regard to it: A-Z and the three
// capitals the code has (C cedilla, E grave, E acute) become their small letters;
// every other code stands for itself.
constexpr std::uint8_t FoldLatinCase(std::uint8_t code) {
  if (code >= 'A' && code <= 'Z') return static_cast<std::uint8_t>(code + 32);
  switch (code) {
    case 128: return 135;
    case 143: return 138;
    case 144: return 130;
    default: return code;
  }
}

// The small letter of a Latin-1 capital (U+00C0-U+00DE but the multiplication sign):
// the code lacks most accented capitals, but has the small letters of several.
constexpr char32_t SmallLatinLetter(char32_t u) {
  if (u >= U'A' && u <= U'Z') return u + 32;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
  return u;
}

// UTF-8 text in the code. Unicode writes a tone mark before SARA AM; the code writes it
// after, where the mark is drawn lifted over the base consonant, so such a pair swaps.
struct Utf8Encoding {
  std::size_t length = 0;               // code bytes written
  std::optional<std::size_t> failedAt;  // byte offset of a character the code lacks
  bool malformed = false;               // what stands at failedAt is not UTF-8 at all
};

template <typename Char>
constexpr Utf8Encoding EncodeUtf8(std::basic_string_view<Char> utf8, std::span<std::uint8_t> out) {
  Utf8Encoding result;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const auto lead = static_cast<std::uint8_t>(utf8[i++]);
    int more = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    char32_t u = more == 0 ? lead : more == 1 ? (lead & 0x1F) : more == 2 ? (lead & 0x0F) : (lead & 0x07);
    for (int k = 0; k < more && more > 0; ++k) {
      if (i >= utf8.size() || (static_cast<std::uint8_t>(utf8[i]) >> 6) != 0x2) {
        more = -1;
        break;
      }
      u = (u << 6) | (static_cast<std::uint8_t>(utf8[i++]) & 0x3F);
    }
    // An overlong form would let "\xC0\xAF" pass for '/'; surrogates and code points
    // past U+10FFFF are no characters.
    if ((more == 1 && u < 0x80) || (more == 2 && u < 0x800) || (more == 3 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF))
      more = -1;
    std::optional<std::uint8_t> code = more < 0 ? std::nullopt : CodeForUnicode(u);
    if (!code || result.length >= out.size()) {
      result.failedAt = start;
      result.malformed = more < 0;
      return result;
    }
    out[result.length++] = *code;
    if (*code == kOverhangBase && result.length >= 2 && IsStackedMark(out[result.length - 2])) {
      out[result.length - 1] = out[result.length - 2];
      out[result.length - 2] = kOverhangBase;
    }
  }
  return result;
}

// Thai as it is written, whatever order the marks were typed or stored in: a vowel
// above or below the letter before a tone mark, a tone mark before SARA AM, NIKHAHIT
// and SARA AA as SARA AM, a mark repeated at once kept once. Texts that look the same
// are the same bytes in this spelling, which is the one export and search show.
std::vector<std::uint8_t> WrittenOrder(std::span<const std::uint8_t> text);
// The same text in the order the line editor stores: a tone mark after SARA AM.
std::vector<std::uint8_t> EditorOrder(std::span<const std::uint8_t> text);

// One character as UTF-8.
void AppendUtf8(std::string& out, char32_t u);

// A text in the code as UTF-8, in its written order (so the inverse of EncodeUtf8 for
// the texts it makes); codes without a character show as U+FFFD.
std::string DecodeToUtf8(std::span<const std::uint8_t> text);

}  // namespace gfx
