#pragma once
// The shell's wording: the title notice, the exit question, the closing screen and the
// main menu.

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

// The menu's status bar: the layout rests on the two byte lengths.
inline constexpr auto kMonthFileCaption = LB_TEXT("แฟ้มที่ใช้อยู่:");
static_assert(kMonthFileCaption.size() == 15);
inline constexpr auto kProgramCaption = LB_TEXT("บันทึกทุกสองชั่วโมง");
static_assert(kProgramCaption.size() == 19);

// One text for the four labels, spaced so each falls inside its button. No mark below
// the line: the frame of the Hercules buttons runs under the labels.
inline constexpr auto kMenuLabels =
    LB_TEXT("    บันทึกประจำวัน             อ่านรายเดือน         เปิด/สร้างแฟ้ม          จบการทำงาน");

// The hints are centred as texts of 47, 36, 38 and 38 cells.
inline constexpr auto kDayEntryHint = LB_TEXT("พิมพ์หรือแก้ไขรายการทีละช่องของวันใดวันหนึ่ง ในเดือนที่เปิดไว้");
static_assert(gfx::CountedCells(kDayEntryHint) == 47);
inline constexpr auto kBrowserHint = LB_TEXT("ดูบันทึกทีละวันตลอดทั้งเดือน พร้อมพิมพ์ลงกระดาษ");
static_assert(gfx::CountedCells(kBrowserHint) == 36);
inline constexpr auto kOpenMonthHint = LB_TEXT("เปิดแฟ้มของเดือนที่มีอยู่ หรือสร้างแฟ้มใหม่ของเดือน");
static_assert(gfx::CountedCells(kOpenMonthHint) == 38);
inline constexpr auto kExitHint = LB_TEXT("ออกจากโปรแกรม เมื่อบันทึกงานประจำวันเสร็จแล้ว");
static_assert(gfx::CountedCells(kExitHint) == 38);

// Sunday first, as the system date counts.
inline constexpr auto kSunday = LB_TEXT("วันอาทิตย์");
inline constexpr auto kMonday = LB_TEXT("วันจันทร์");
inline constexpr auto kTuesday = LB_TEXT("วันอังคาร");
inline constexpr auto kWednesday = LB_TEXT("วันพุธ");
inline constexpr auto kThursday = LB_TEXT("วันพฤหัสบดี");
inline constexpr auto kFriday = LB_TEXT("วันศุกร์");
inline constexpr auto kSaturday = LB_TEXT("วันเสาร์");

}  // namespace shell::texts
