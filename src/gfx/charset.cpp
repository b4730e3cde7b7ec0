/*
 * Turns text in the program's code into UTF-8 and puts Thai marks into a settled order.
 * WrittenOrder does the main work: DecodeToUtf8 runs it first and then looks up each code, while
 * EditorOrder runs it and moves a mark back behind code 207. Both therefore start from the same
 * spelling.
 */
#include "gfx/charset.h"

#include <algorithm>

namespace gfx {

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

namespace {

constexpr std::uint8_t kNikhahit = 222;
constexpr std::uint8_t kSaraAa = 206;

// Code 92 is a non-spacing mark as well but not a national one, so it keeps its place and ends a
// run of marks.
bool IsThaiMark(std::uint8_t code) { return IsNationalCode(code) && IsNonSpacingMark(code); }

// Vowels above and below first, then tone marks and signs, NIKHAHIT last, so that it
// meets the SARA AA after it.
int MarkRank(std::uint8_t code) {
  if (code == kNikhahit) return 2;
  return (code >= 224 && code <= 228) || code == 235 ? 1 : 0;
}

}  // namespace

std::vector<std::uint8_t> WrittenOrder(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!IsThaiMark(text[i]) && text[i] != kOverhangBase) {
      out.push_back(text[i++]);
      continue;
    }
    // The marks over one letter, with those the editor stores after its SARA AM.
    std::vector<std::uint8_t> marks;
    while (i < text.size() && IsThaiMark(text[i])) marks.push_back(text[i++]);
    bool saraAm = false;
    if (i < text.size() && text[i] == kOverhangBase) {
      saraAm = true;
      ++i;
      while (i < text.size() && IsThaiMark(text[i])) marks.push_back(text[i++]);
    }
    // The sort is stable, so marks of equal rank keep their stored order, and only equal
    // neighbours are dropped afterwards: 224, 224 becomes 224, but 224, 225, 224 stays.
    std::ranges::stable_sort(marks, {}, MarkRank);
    marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
    // For 222, 224, 206 the sort gives 224, 222; the 222 then joins the 206 and the output is 224,
    // 207.
    if (!saraAm && !marks.empty() && marks.back() == kNikhahit && i < text.size() && text[i] == kSaraAa) {
      marks.pop_back();
      saraAm = true;
      ++i;
    }
    out.insert(out.end(), marks.begin(), marks.end());
    if (saraAm) out.push_back(kOverhangBase);
  }
  return out;
}

std::vector<std::uint8_t> EditorOrder(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> out = WrittenOrder(text);
  // Only the mark right before 207 moves: 224, 207 becomes 207, 224.
  for (std::size_t i = 1; i < out.size(); ++i)
    if (out[i] == kOverhangBase && IsStackedMark(out[i - 1])) std::swap(out[i - 1], out[i]);
  return out;
}

std::string DecodeToUtf8(std::span<const std::uint8_t> text) {
  std::string out;
  for (const std::uint8_t code : WrittenOrder(text)) AppendUtf8(out, UnicodeForCode(code).value_or(U'\uFFFD'));
  return out;
}

}  // namespace gfx
