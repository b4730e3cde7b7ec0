#pragma once
// The wording of the printer readiness test. Each message fills the bottom bar, which
// is laid out on its byte length and cell count.

#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace printer::texts {

inline constexpr auto kNotReady = LB_TEXT("เครื่องพิมพ์ยังไม่พร้อม กรุณาตรวจเครื่องแล้วกด Enter หรือกด Esc เพื่อยกเลิกการพิมพ์");
static_assert(kNotReady.size() == 83 && gfx::CountedCells(kNotReady) == 66);

inline constexpr auto kOutOfPaper = LB_TEXT("เครื่องพิมพ์ไม่มีกระดาษ โปรดใส่กระดาษแล้วกด Enter หรือกด Esc เพื่อยกเลิกการพิมพ์นี้");
static_assert(kOutOfPaper.size() == 83 && gfx::CountedCells(kOutOfPaper) == 67);

}  // namespace printer::texts
