#pragma once
// The toolkit's own wording: the labels of the title bar.

#include "gfx/text_literal.h"

namespace gfx {

// Fifteen and five bytes, each ending in a blank: the title bar's layout rests on it.
inline constexpr auto kFileLabel = LB_TEXT("ชื่อแฟ้มข้อมูล ");
static_assert(kFileLabel.size() == 15);
inline constexpr auto kNumberLabel = LB_TEXT("วัน: ");
static_assert(kNumberLabel.size() == 5);

}  // namespace gfx
