#pragma once
// The wording of the month chooser and of the notices every month screen shares. The
// boxes centre their texts on fixed cell counts, which are held here.

#include <array>
#include <span>

#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace monthlog::texts {

template <typename Text>
constexpr bool HasCells(const Text& text, std::size_t cells) {
  return gfx::CountedCells(text.view()) == cells;
}

inline constexpr auto kOpenMonthTitle = LB_TEXT("เปิดหรือสร้างแฟ้มเดือน");
inline constexpr auto kHowToType1 = LB_TEXT("พิมพ์อักษรย่อเดือนภาษาอังกฤษ 3 ตัว ตามด้วยปี ค.ศ. 4 หลัก");
inline constexpr auto kHowToType2 = LB_TEXT("เช่น JAN1995 หรือ jan1995 คือเดือนมกราคม พ.ศ. 2538");
// No tone over an upper vowel: lifted, it would meet the top of the label's box.
inline constexpr auto kFieldLabel = LB_TEXT("รหัสเดือน :");

inline constexpr auto kLegendJanFeb = LB_TEXT("มกราคม = JAN     กุมภาพันธ์ = FEB");
inline constexpr auto kLegendMarApr = LB_TEXT("มีนาคม = MAR     เมษายน = APR");
inline constexpr auto kLegendMayJun = LB_TEXT("พฤษภาคม = MAY    มิถุนายน = JUN");
inline constexpr auto kLegendJulAug = LB_TEXT("กรกฎาคม = JUL    สิงหาคม = AUG");
inline constexpr auto kLegendSepOct = LB_TEXT("กันยายน = SEP    ตุลาคม = OCT");
inline constexpr auto kLegendNovDec = LB_TEXT("พฤศจิกายน = NOV  ธันวาคม = DEC");

inline constexpr auto kOpenMonthHint = LB_TEXT("กด Enter เพื่อเปิดแฟ้ม  จะกลับเมนูหลักกด 0");
static_assert(HasCells(kOpenMonthHint, 35) && kOpenMonthHint.view().back() == '0');
inline constexpr auto kFileListHeading = LB_TEXT("รายชื่อแฟ้มเดือนที่มีอยู่ในไดรฟ์ปัจจุบัน :");
static_assert(HasCells(kFileListHeading, 29));
inline constexpr auto kInvalidMonth = LB_TEXT("ชื่อเดือนหรือปีไม่ถูกต้อง");

inline constexpr auto kCreatingMonth = LB_TEXT("กำลังสร้างแฟ้มเดือนใหม่ กรุณารอสักครู่");

// The size needed stands between the two parts of the first line: days x 131, then the
// unit text, whose leading 0 makes it days x 1310.
inline constexpr auto kSpaceNeeded = LB_TEXT("แฟ้มเดือนใหม่ต้องการเนื้อที่ ");
inline constexpr auto kSpaceUnit = LB_TEXT("0 ไบต์");
static_assert(kSpaceUnit.view().front() == '0');
inline constexpr auto kSpaceShort = LB_TEXT("เนื้อที่ว่างบนดิสก์มีไม่พอ");
inline constexpr auto kSpaceAdvice = LB_TEXT("กรุณาลบแฟ้มที่ไม่ใช้หรือเปลี่ยนดิสก์");
inline constexpr auto kSpaceEnter = LB_TEXT("กด Enter เพื่อกลับไปเลือกเดือนใหม่");
static_assert(HasCells(kSpaceEnter, 28));

inline constexpr auto kNoMonthOpen = LB_TEXT("ยังไม่มีแฟ้มเดือนที่เปิดไว้");
static_assert(HasCells(kNoMonthOpen, 18));
inline constexpr auto kNoMonthCaption1 = LB_TEXT("-ไปเลือกเดือนได้ที่");
static_assert(kNoMonthCaption1.view().front() == '-');
inline constexpr auto kNoMonthCaption2 = LB_TEXT(" เมนูข้อ 3");

}  // namespace monthlog::texts
