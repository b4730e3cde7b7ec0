#pragma once
// The shell's wording: the title notice, the exit question and the closing screen.

#include "gfx/text_literal.h"

namespace shell::texts {

inline constexpr auto kTitleMissing1 = LB_TEXT("แฟ้มภาพหัวเรื่องมีขนาดไม่ถูกต้อง");
inline constexpr auto kTitleMissing2 = LB_TEXT("กรุณาตรวจแฟ้ม TITLE6.FIG");
inline constexpr auto kTitleMissingCaption = LB_TEXT("-ปิดโปรแกรม");

inline constexpr auto kExitQuestion = LB_TEXT("ท่านต้องการออกจากโปรแกรมไหม ?");
static_assert(gfx::CountedCells(kExitQuestion) == 27);
inline constexpr auto kExitEnterCaption = LB_TEXT("-กลับสู่เมนูหลัก");
inline constexpr auto kExitEscCaption = LB_TEXT("-ออกจากโปรแกรม");

inline constexpr auto kClosing1 = LB_TEXT("ขอบคุณที่ใช้สมุดบันทึกประจำวัน");
inline constexpr auto kClosing2 = LB_TEXT("LOG BOOK");
inline constexpr auto kClosing3 = LB_TEXT("บันทึกทุกวัน ชีวิตมีระเบียบ");
inline constexpr auto kClosing4 = LB_TEXT("ติดต่อทีมผู้พัฒนา");
inline constexpr auto kClosing5 = LB_TEXT("สมุดบันทึกรายเดือน");
inline constexpr auto kClosing6 = LB_TEXT("แฟ้มข้อมูลอยู่ในโฟลเดอร์ LogBook");

}  // namespace shell::texts
