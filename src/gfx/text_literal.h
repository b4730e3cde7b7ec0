#pragma once
// Built-in texts written in the source as UTF-8 and turned into the program's code by
// the compiler:
//
//   inline constexpr auto kExitQuestion = LB_TEXT("ต้องการออกจากโปรแกรม?");
//   static_assert(kExitQuestion.size() == 21);              // bytes in the code
//   static_assert(gfx::CountedCells(kExitQuestion) == 20);  // cells the centring counts
//
// A character the code lacks does not compile. The result is a ByteString whose
// capacity is the text's length.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "gfx/byte_string.h"
#include "gfx/charset.h"

namespace gfx {

// A string literal as a template argument, "..." or u8"...".
template <std::size_t N>
struct Utf8Literal {
  std::array<char8_t, N> chars{};
  consteval Utf8Literal(const char (&s)[N]) { std::copy_n(s, N, chars.begin()); }
  consteval Utf8Literal(const char8_t (&s)[N]) { std::copy_n(s, N, chars.begin()); }
  constexpr std::u8string_view view() const { return {chars.data(), N - 1}; }
};

namespace detail {

template <std::size_t N>
struct EncodedLiteral {
  std::array<std::uint8_t, N> bytes{};
  Utf8Encoding encoding;
};

template <Utf8Literal S>
constexpr auto kEncoded = [] {
  EncodedLiteral<S.chars.size()> e;
  e.encoding = EncodeUtf8(S.view(), e.bytes);
  return e;
}();

}  // namespace detail

// Holds when every character of S is in the code and the text fits a ByteString.
template <Utf8Literal S>
concept TextInTheCode =
    !detail::kEncoded<S>.encoding.failedAt.has_value() && detail::kEncoded<S>.encoding.length <= 255;

template <Utf8Literal S>
requires TextInTheCode<S>
consteval auto Text() {
  constexpr auto& e = detail::kEncoded<S>;
  ByteString<std::max<std::size_t>(e.encoding.length, 1)> text;
  text.Assign(std::span<const std::uint8_t>(e.bytes.data(), e.encoding.length));
  return text;
}

template <std::size_t N>
constexpr std::size_t CountedCells(const ByteString<N>& text) {
  return CountedCells(text.view());
}

}  // namespace gfx

#define LB_TEXT(literal) (::gfx::Text<literal>())
