/*
 * Checks the 8-bit character code from four sides: its case fold, the drawing and layout role of
 * each code, its mapping to and from Unicode, and the UTF-8 encoder and decoder on top of that
 * mapping. Hand-picked rows fix the boundaries, while sweeps over all 256 codes hold one function
 * against another, so tables that drift apart show up as a disagreement. The tests call plain
 * functions and need neither a machine nor a display.
 */
#include "gfx/charset.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace gfx {
namespace {

// The one fold both searches use: every capital the code has, and nothing else.
TEST(Charset, LatinCaseFoldTakesEachCapitalToItsSmallLetter) {
  // '@' and '[' stand just before 'A' and just after 'Z', so a range one code too wide fails here;
  // 'a' and 135 are small already and must come back unchanged.
  struct Case {
    std::uint8_t code, folded;
  } cases[] = {{'A', 'a'},           {'Z', 'z'},           {'a', 'a'},           {'@', '@'}, {'[', '['},
               {128, 135} /* Ç ç */, {143, 138} /* È è */, {144, 130} /* É é */, {135, 135}, {192, 192} /* Thai */};
  for (const Case& c : cases) EXPECT_EQ(FoldLatinCase(c.code), c.folded) << static_cast<int>(c.code);
  // Every pair is a capital and its small letter in Unicode too.
  for (int code = 0; code < 256; ++code) {
    const auto u = UnicodeForCode(static_cast<std::uint8_t>(code));
    const std::uint8_t folded = FoldLatinCase(static_cast<std::uint8_t>(code));
    if (u && folded != code) {
      EXPECT_EQ(SmallLatinLetter(*u), *UnicodeForCode(folded)) << code;
    }
  }
}

TEST(Charset, EachCodeHasItsRoleInTheCodeTable) {
  // The three roles vary independently: 160 draws nothing yet advances and counts, 205 draws and
  // counts without advancing, and 133 draws and advances without counting.
  struct Row {
    int code;
    bool glyph;
    int advance;
    bool counted;
  } rows[] = {
      {0, false, 8, false},   {19, false, 8, false},  {20, false, 0, false},  {21, false, 8, false},
      {31, false, 8, false},  {32, true, 8, true},    {33, true, 8, true},    {91, true, 8, true},
      {92, true, 0, false},   {93, true, 8, true},    {95, true, 8, true},    {96, false, 0, false},
      {97, true, 8, true},    {125, true, 8, true},   {126, true, 8, true},   {127, false, 8, false},
      {128, true, 8, false},  {133, true, 8, false},  {134, false, 8, false}, {135, true, 8, false},
      {141, false, 8, false}, {142, false, 8, false}, {143, true, 8, false},  {145, false, 8, false},
      {147, true, 8, false},  {148, false, 8, false}, {151, true, 8, false},  {152, false, 8, false},
      {159, false, 8, false}, {160, false, 8, true},  {161, true, 8, true},   {204, true, 8, true},
      {205, true, 0, true},   {206, true, 8, true},   {207, true, 8, true},   {214, true, 8, true},
      {215, true, 0, false},  {222, true, 0, false},  {228, true, 0, false},  {229, false, 8, false},
      {234, false, 8, false}, {235, true, 0, false},  {236, false, 8, false}, {255, false, 8, false},
  };
  for (const Row& row : rows) {
    auto code = static_cast<std::uint8_t>(row.code);
    EXPECT_EQ(HasGlyph(code), row.glyph) << row.code;
    EXPECT_EQ(Advance(code), row.advance) << row.code;
    EXPECT_EQ(IsCentringCode(code), row.counted) << row.code;
  }
  // The total also covers codes that have no row above: a glyph gained or lost there changes it.
  int glyphs = 0;
  for (int c = 0; c < 256; ++c) glyphs += HasGlyph(static_cast<std::uint8_t>(c));
  EXPECT_EQ(glyphs, 180);
}

TEST(Charset, UnicodeTableIsExactBothWays) {
  std::set<char32_t> seen;
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<std::uint8_t>(c);
    auto u = UnicodeForCode(code);
    ASSERT_EQ(u.has_value(), HasGlyph(code)) << c;
    if (!u) continue;
    EXPECT_TRUE(seen.insert(*u).second) << "two codes for U+" << std::hex << static_cast<std::uint32_t>(*u);
    EXPECT_EQ(CodeForUnicode(*u), code) << c;
  }
  // Nothing outside the table converts, and everything that converts comes back.
  for (char32_t u = 0; u < 0x10000; ++u) {
    // Running over U+0000 to U+FFFF closes the circle: a character that converts must return to
    // itself, and one that doesn't must not have been collected in the first loop.
    if (auto code = CodeForUnicode(u)) {
      EXPECT_EQ(UnicodeForCode(*code), u) << std::hex << static_cast<std::uint32_t>(u);
    } else {
      EXPECT_FALSE(seen.contains(u)) << std::hex << static_cast<std::uint32_t>(u);
    }
  }
}

// The Thai characters sit in codes whose drawing matches what the character is.
TEST(Charset, ThaiCharactersSitInCodesOfTheirKind) {
  auto code = [](char32_t u) { return static_cast<int>(CodeForUnicode(u).value_or(0)); };
  // U+0E33, SARA AM, falls between these ranges: it takes a cell of its own, so its code must not
  // be a non-spacing mark.
  auto isCombining = [](char32_t u) {
    return u == 0x0E31 || (u >= 0x0E34 && u <= 0x0E3A) || (u >= 0x0E47 && u <= 0x0E4E);
  };
  for (int c = 161; c < 256; ++c) {
    auto u = UnicodeForCode(static_cast<std::uint8_t>(c));
    if (!u) continue;
    EXPECT_EQ(IsNonSpacingMark(static_cast<std::uint8_t>(c)), isCombining(*u)) << c;
  }
  for (char32_t below : {U'\u0E38', U'\u0E39', U'\u0E3A'}) {
    int c = code(below);
    EXPECT_TRUE(c == 205 || c == 215 || c == 216) << c;
  }
  for (char32_t upper : {U'\u0E31', U'\u0E34', U'\u0E35', U'\u0E36', U'\u0E37'})
    EXPECT_TRUE(IsUpperMark(static_cast<std::uint8_t>(code(upper))) && !IsStackedMark(code(upper)));
  for (char32_t tone : {U'\u0E48', U'\u0E49', U'\u0E4A', U'\u0E4B', U'\u0E4C', U'\u0E4D'})
    EXPECT_TRUE(IsStackedMark(static_cast<std::uint8_t>(code(tone)))) << code(tone);
  EXPECT_EQ(code(U'ำ'), kOverhangBase);
  for (char32_t leading : {U'เ', U'แ', U'โ', U'ใ', U'ไ'}) {
    EXPECT_GE(code(leading), 208);
    EXPECT_LE(code(leading), 212);
  }
  for (char32_t consonant = U'ก'; consonant <= U'ฮ'; ++consonant) {
    // Dropping three of the 46 characters from U+0E01 to U+0E2E leaves 43, exactly the number of
    // codes from 161 to 203, so a one-to-one mapping fills that range without gaps.
    if (consonant == U'ฃ' || consonant == U'ฅ' || consonant == U'ฦ') continue;
    EXPECT_GE(code(consonant), 161);
    EXPECT_LE(code(consonant), 203);
  }
}

// An empty result stands for a refusal. Every text expected below is non-empty, so a refusal can't
// pass for a match.
std::vector<std::uint8_t> Encode(std::string_view utf8, std::size_t room = 64) {
  std::vector<std::uint8_t> out(room);
  auto result = EncodeUtf8(utf8, out);
  if (result.failedAt) return {};
  out.resize(result.length);
  return out;
}

TEST(Charset, Utf8TextsConvertInTheOrderTheyAreDrawn) {
  auto c = [](char32_t u) { return *CodeForUnicode(u); };
  struct Case {
    const char* name;
    std::string_view utf8;
    std::vector<std::uint8_t> code;
  } cases[] = {
      {"ascii", "Day 1", {'D', 'a', 'y', ' ', '1'}},
      {"tone after upper vowel", "ที่", {c(U'ท'), 219, 224}},
      {"tone before SARA AM goes after it", "น้ำ", {c(U'น'), 207, 225}},
      {"SARA AM alone", "ทำ", {c(U'ท'), 207}},
      {"below vowel then tone", "ปู่", {c(U'ป'), 216, 224}},
      {"accented", "été", {130, 't', 130}},
      {"rule under", "a\u0332", {'a', 92}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Encode(k.utf8), k.code) << k.name;
    // Decoding must undo the reordering as well: 207, 225 has to come back as the tone first, then
    // SARA AM, byte for byte.
    EXPECT_EQ(DecodeToUtf8(k.code), k.utf8) << k.name;
  }
}

TEST(Charset, Utf8TextsTheCodeCannotHoldAreRefused) {
  // failedAt is the byte offset where the offending character starts, not a character count: ก
  // takes three bytes, so the digit after it is at 3, and a cut sequence is reported at its lead
  // byte. malformed separates broken UTF-8 from well-formed text that the code has no place for.
  struct Case {
    const char* name;
    std::string_view utf8;
    std::size_t failedAt;
    bool malformed;
  } cases[] = {
      {"backquote", "ab`", 2, false},
      {"backslash", "C:\\", 2, false},
      {"euro sign", "5 €", 2, false},
      {"Thai digit", "ก๑", 3, false},
      {"obsolete letter", "ฃ", 0, false},
      {"tab", "a\tb", 1, false},
      {"cut sequence", "ab\xE0\xB8", 2, true},
      {"stray continuation", "\x80", 0, true},
      {"overlong slash", "x\xC0\xAFy", 1, true},
      {"overlong three-byte slash", "\xE0\x80\xAF", 0, true},
      {"overlong four-byte A", "\xF0\x80\x81\x81", 0, true},
      {"surrogate", "a\xED\xA0\x80", 1, true},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, true},
      {"lead byte F8", "\xF8\x88\x80\x80\x80", 0, true},
  };
  for (const Case& k : cases) {
    std::vector<std::uint8_t> out(16);
    auto result = EncodeUtf8(k.utf8, out);
    EXPECT_EQ(result.failedAt, k.failedAt) << k.name;
    EXPECT_EQ(result.malformed, k.malformed) << k.name;
  }
  std::vector<std::uint8_t> small(2);
  // 'a' and 'b' fill the buffer, so the offset of 'c' is reported.
  EXPECT_EQ(EncodeUtf8(std::string_view("abc"), small).failedAt, 2u) << "no room";
}

}  // namespace
}  // namespace gfx
