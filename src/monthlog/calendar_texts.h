#pragma once
// The wording of today's key, the calendar page and the search. The bottom-bar texts
// are centred on their cell counts, which are held here.

#include <array>

#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace monthlog::texts {

// F2 where today is not in the month on view.
inline constexpr auto kTodayNotInMonth = LB_TEXT("วันนี้ไม่อยู่ในเดือนที่เปิดไว้");
inline constexpr auto kNoFileForToday = LB_TEXT("ยังไม่มีแฟ้มของเดือนนี้ สร้างได้ที่เมนูข้อ 3");
inline constexpr std::size_t kNoFileForTodayCells = gfx::CountedCells(kNoFileForToday.view());

inline constexpr auto kCalendarTitle = LB_TEXT("ปฏิทิน");
// Sunday first.
inline constexpr std::array<gfx::ByteString<3>, 7> kWeekdayAbbreviations = {
    LB_TEXT("อา."),
    gfx::ByteString<3>(LB_TEXT("จ.").view()),
    gfx::ByteString<3>(LB_TEXT("อ.").view()),
    gfx::ByteString<3>(LB_TEXT("พ.").view()),
    LB_TEXT("พฤ."),
    gfx::ByteString<3>(LB_TEXT("ศ.").view()),
    gfx::ByteString<3>(LB_TEXT("ส.").view()),
};
inline constexpr auto kCalendarLegend = LB_TEXT("ลูกศร=เลือกวัน, PgUp/PgDn=เดือนก่อน/เดือนถัดไป, Enter=ดูวันที่เลือก, Esc=กลับ");
inline constexpr std::size_t kCalendarLegendCells = gfx::CountedCells(kCalendarLegend.view());
static_assert(kCalendarLegendCells <= 77);
inline constexpr auto kNoEntries = LB_TEXT("ยังไม่มีบันทึกในวันที่เลือก");
// A day the file does not hold whole, and a slot whose length byte is damaged.
inline constexpr auto kDayNotInFile = LB_TEXT("แฟ้มนี้ไม่มีบันทึกของวันที่เลือก");
inline constexpr auto kSlotUnreadable = LB_TEXT("อ่านบันทึกช่วงนี้จากแฟ้มไม่ได้");

inline constexpr auto kSearchLabel = LB_TEXT("ค้นหาคำว่า :");
inline constexpr auto kSearchHint = LB_TEXT("พิมพ์คำที่จะค้นแล้วกด Enter (กด Enter เปล่าๆ = ไม่ค้น)");
inline constexpr std::size_t kSearchHintCells = gfx::CountedCells(kSearchHint.view());
static_assert(kSearchHintCells <= 77);
inline constexpr auto kNothingMoreFound = LB_TEXT("ไม่พบคำที่ค้นอีกแล้ว");
inline constexpr auto kNothingMoreCaption = LB_TEXT("-กลับไปวันเดิม");
static_assert(kNothingMoreCaption.view().front() == '-');

}  // namespace monthlog::texts
