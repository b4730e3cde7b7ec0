#pragma once
// The month log's wording shared by every month screen.

#include "gfx/text_literal.h"

namespace monthlog::texts {

inline constexpr auto kJanuary = LB_TEXT("มกราคม");
inline constexpr auto kFebruary = LB_TEXT("กุมภาพันธ์");
inline constexpr auto kMarch = LB_TEXT("มีนาคม");
inline constexpr auto kApril = LB_TEXT("เมษายน");
inline constexpr auto kMay = LB_TEXT("พฤษภาคม");
inline constexpr auto kJune = LB_TEXT("มิถุนายน");
inline constexpr auto kJuly = LB_TEXT("กรกฎาคม");
inline constexpr auto kAugust = LB_TEXT("สิงหาคม");
inline constexpr auto kSeptember = LB_TEXT("กันยายน");
inline constexpr auto kOctober = LB_TEXT("ตุลาคม");
inline constexpr auto kNovember = LB_TEXT("พฤศจิกายน");
inline constexpr auto kDecember = LB_TEXT("ธันวาคม");

// The month name of a name that is not a month: callers compare against it.
inline constexpr auto kInvalidMonthMark = LB_TEXT("ไม่ถูกต้อง");
static_assert(kInvalidMonthMark.size() == 10);

}  // namespace monthlog::texts
