#pragma once
// The wording of the month browser; its boxes are laid out on these lengths.

#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace monthlog::texts {

inline constexpr auto kBrowserTitle = LB_TEXT("อ่านบันทึก");
static_assert(kBrowserTitle.size() == 10);

inline constexpr auto kBrowserLegend =
    LB_TEXT("  PgDn=วันต่อไป,PgUp=ย้อนกลับ,Home=วันแรกของเดือน,End=วันสุดท้าย,Esc=เลิกดู,Ctrl-P=สั่งพิมพ์");
static_assert(kBrowserLegend.size() == 92 && gfx::CountedCells(kBrowserLegend.view()) == 77);

inline constexpr auto kBrowserClosing = LB_TEXT("ได้ดูบันทึกของเดือนนี้ครบแล้ว");
static_assert(kBrowserClosing.size() == 29);
inline constexpr auto kBrowserClosingCaption = LB_TEXT("-กลับไปยังเมนูหลักเลย");
static_assert(kBrowserClosingCaption.size() == 21 && kBrowserClosingCaption.view().front() == '-');

}  // namespace monthlog::texts
