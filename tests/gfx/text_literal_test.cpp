/*
 * Checks text literals mostly at compile time: which strings the template accepts, and how many
 * codes and cells they give. One run-time test compares the stored bytes and decodes a literal
 * back to UTF-8.
 */
#include "gfx/text_literal.h"

#include <gtest/gtest.h>

#include <vector>

namespace gfx {
namespace {

// Whether a text literal compiles at all.
template <Utf8Literal S>
concept Compiles = requires {
  Text<S>();
};

static_assert(Compiles<"Enter">);
static_assert(Compiles<u8"ต้องการออกจากโปรแกรม?">);
static_assert(Compiles<"">);
static_assert(!Compiles<"5 €">, "a character outside the code");
static_assert(!Compiles<u8"ก๑">, "Thai digits are not in the code");
static_assert(!Compiles<"`">, "code 96 has no character");
static_assert(!Compiles<"line\n">, "control codes have no character");

inline constexpr auto kQuestion = LB_TEXT("ต้องการออกจากโปรแกรม?");
static_assert(kQuestion.size() == 21);
static_assert(CountedCells(kQuestion) == 20, "the tone mark takes no cell");
static_assert(LB_TEXT("").empty());
static_assert(LB_TEXT("Menu").size() == 4 && CountedCells(LB_TEXT("Menu")) == 4);

TEST(TextLiteral, HoldsTheCodeOfItsCharacters) {
  constexpr auto mixed = LB_TEXT(u8"น้ำ 5 é");
  // The tone mark precedes sara am in the source text, but in the code 207 comes first and 225
  // after it, so a stacked mark follows the code it is lifted over.
  std::vector<std::uint8_t> expected = {*CodeForUnicode(U'น'), 207, 225, ' ', '5', ' ', 130};
  EXPECT_EQ(std::vector<std::uint8_t>(mixed.view().begin(), mixed.view().end()), expected);
  EXPECT_EQ(DecodeToUtf8(kQuestion.view()), "ต้องการออกจากโปรแกรม?");
}

}  // namespace
}  // namespace gfx
