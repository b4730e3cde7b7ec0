#pragma once
// The wording of the day page, its printout and day entry. The screens are laid out
// on these byte lengths (and, for the bottom bar, cell counts), so each is held here.

#include <algorithm>
#include <cstdint>

#include "gfx/byte_string.h"
#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace monthlog::texts {

// The header line: day word, day number, month word, month name, year word, year.
inline constexpr auto kHeaderDay = LB_TEXT("วันที่ ");
static_assert(kHeaderDay.size() == 7);
inline constexpr auto kHeaderMonth = LB_TEXT(" เดือน");
static_assert(kHeaderMonth.size() == 6);
inline constexpr auto kHeaderYear = LB_TEXT("  พ.ศ.");
static_assert(kHeaderYear.size() == 6);

inline constexpr auto kPrintTitlePrefix = LB_TEXT("บันทึกประจำวัน: ");
static_assert(kPrintTitlePrefix.size() == 16 && kPrintTitlePrefix.view().back() == ' ');
inline constexpr auto kPrintingNotice = LB_TEXT("กำลังพิมพ์บันทึกของวันนี้อยู่..");
static_assert(kPrintingNotice.size() == 31);
inline constexpr auto kPleaseWait = LB_TEXT("กรุณารอสักครู่");
static_assert(kPleaseWait.size() == 14);

// The title of the prompt screen and of the day form.
inline constexpr auto kDayEntryTitle = LB_TEXT("บันทึกประจำวัน");
static_assert(kDayEntryTitle.size() == 14);

// "Day", four blank cells where the day number is typed, then "month" before the
// month name; the blanks are code 160, which has no character of its own.
inline constexpr auto kPromptDay = LB_TEXT("ใส่วัน");
inline constexpr auto kPromptMonth = LB_TEXT("เดือน");
inline constexpr std::uint8_t kBlankCell = 160;
inline constexpr auto kPromptLead = [] {
  gfx::ByteString<15> text(kPromptDay.view());
  for (int i = 0; i < 4; ++i) text.PushBack(kBlankCell);
  text.Append(kPromptMonth.view());
  return text;
}();
static_assert(kPromptLead.size() == 15 && kPromptLead[6] == kBlankCell && kPromptLead[9] == kBlankCell);
static_assert(gfx::CountedCells(kPromptDay) == 4);  // the field starts 4 cells in, at x = 52

inline constexpr auto kPromptHint = LB_TEXT("ใส่วันที่แล้วกดปุ่ม Enter หรือพิมพ์ 0 แล้วกด Enter เพื่อกลับสู่เมนูหลัก");
static_assert(kPromptHint.size() == 71 && gfx::CountedCells(kPromptHint) == 53);

inline constexpr auto kNotANumber = LB_TEXT("วันที่ต้องเป็นตัวเลขล้วน โปรดใส่วันที่ใหม่");
static_assert(kNotANumber.size() == 42);
inline constexpr auto kBelowOne = LB_TEXT("วันที่ต้องเป็นอย่างน้อย 1");
static_assert(kBelowOne.size() == 25);
// Followed by the month name, then kMonthHasDays, then the number of days.
inline constexpr auto kNoSuchDayIn = LB_TEXT("ไม่มีวันนี้ใน");
static_assert(kNoSuchDayIn.size() == 13);
inline constexpr auto kMonthHasDays = LB_TEXT(" มีจำนวนวันทั้งหมด ");
static_assert(kMonthHasDays.size() == 19);

// Shown, as the day-number messages are, when another program (a second copy of this
// one, or logbook-tool) is writing the month: the day is not opened.
inline constexpr auto kMonthInUse = LB_TEXT("เดือนนี้กำลังถูกแก้ไขโดยโปรแกรมอื่น โปรดลองใหม่");

inline constexpr auto kFormHint = LB_TEXT("1 = แก้ไขข้อความ,  Ctrl-P = พิมพ์วันนี้,  Enter = กลับไปเลือกวันใหม่");
static_assert(kFormHint.size() == 68 && gfx::CountedCells(kFormHint) == 57);
inline constexpr auto kEditModeTitle = LB_TEXT("แก้ไขข้อมูล");
static_assert(kEditModeTitle.size() == 11);
inline constexpr auto kEditHint = LB_TEXT("กด Space เพื่อแก้ไขข้อความ หรือ Enter เพื่อข้ามไปยังช่องถัดไป");
static_assert(kEditHint.size() == 61 && gfx::CountedCells(kEditHint) == 50);
inline constexpr auto kAfterEditHint = LB_TEXT("กด Enter เพื่อแก้ไขอีกรอบ หรือกด Ctrl-C ถ้าเสร็จแล้ว");
static_assert(kAfterEditHint.size() == 52 && gfx::CountedCells(kAfterEditHint) == 44);

}  // namespace monthlog::texts
