#pragma once
// The wording of today's key, the calendar page and the search. The bottom-bar texts
// are centred on their cell counts, which are held here.

#include <array>

#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace monthlog::texts {

// F2 at the day prompt where today is not in the open month.
inline constexpr auto kTodayNotInMonth = LB_TEXT("วันนี้ไม่อยู่ในเดือนที่เปิดไว้");
// F2 in the browser where this month's file lacks today's record, or cannot be read.
inline constexpr auto kTodayNotInFile = LB_TEXT("แฟ้มของเดือนนี้ไม่มีบันทึกของวันนี้");
inline constexpr auto kThisMonthUnreadable = LB_TEXT("อ่านแฟ้มของเดือนนี้ไม่ได้");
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
inline constexpr auto kCalendarLegend = LB_TEXT("ลูกศร=เลือกวัน, PgUp/PgDn=เดือนก่อน/ถัดไป, F2=เดือนนี้, Enter=ดูวันนั้น, Esc=กลับ");
inline constexpr std::size_t kCalendarLegendCells = gfx::CountedCells(kCalendarLegend.view());
static_assert(kCalendarLegendCells <= 77);
// The line under the grid, after the mark with a count, the "?" and today's frame.
inline constexpr auto kLegendCount = LB_TEXT("= บันทึกไว้ 3 ช่วง");
inline constexpr auto kLegendUnknown = LB_TEXT("= ไม่มีในแฟ้มหรืออ่านไม่ได้");
// No tone over an upper vowel in the legend: lifted, it would meet the grid's last line.
inline constexpr auto kLegendToday = LB_TEXT("= วันปัจจุบัน");
static_assert(4 + gfx::CountedCells(kLegendCount.view()) + 4 + gfx::CountedCells(kLegendUnknown.view()) + 8 +
                  gfx::CountedCells(kLegendToday.view()) <=
              76);
inline constexpr auto kNoEntries = LB_TEXT("ยังไม่มีบันทึกในวันที่เลือก");
// A day the file does not hold whole, and a slot whose length byte is damaged.
inline constexpr auto kDayNotInFile = LB_TEXT("แฟ้มนี้ไม่มีบันทึกของวันที่เลือก");
inline constexpr auto kSlotUnreadable = LB_TEXT("อ่านบันทึกช่วงนี้จากแฟ้มไม่ได้");

inline constexpr auto kSearchLabel = LB_TEXT("ค้นหาคำว่า :");
inline constexpr auto kSearchLayoutHint = LB_TEXT("ปุ่มทางซ้ายของเลข 1 สลับแป้นพิมพ์ไทย/อังกฤษ");
inline constexpr auto kSearchHint = LB_TEXT("พิมพ์คำที่จะค้นแล้วกด Enter (Enter เลย = ค้นคำเดิม, Esc = ไม่ค้น)");
inline constexpr std::size_t kSearchHintCells = gfx::CountedCells(kSearchHint.view());
static_assert(kSearchHintCells <= 77);
// Nothing at all in the diary, or nothing more from the day on view that way.
inline constexpr auto kNothingFoundAtAll = LB_TEXT("ไม่พบคำที่ค้นในบันทึกเลย");
inline constexpr auto kNothingMoreForward = LB_TEXT("ไม่พบคำที่ค้นต่อจากนี้อีกแล้ว");
inline constexpr auto kNothingMoreBackward = LB_TEXT("ไม่พบคำที่ค้นก่อนหน้านี้อีกแล้ว");
inline constexpr auto kNothingMoreCaption = LB_TEXT("-กลับไปวันเดิม");
static_assert(kNothingMoreCaption.view().front() == '-');
inline constexpr auto kUnreadableMonths = LB_TEXT("อ่านแฟ้มเหล่านี้ไม่ได้: ");

// The list of results.
inline constexpr auto kResultsTitle = LB_TEXT("ผลการค้น");
inline constexpr auto kResultsOf = LB_TEXT("คำว่า ");
inline constexpr auto kResultsCountBefore = LB_TEXT("พบ ");
inline constexpr auto kResultsCountAfter = LB_TEXT(" ช่วง");
inline constexpr auto kResultsLegend = LB_TEXT("ลูกศร/PgUp/PgDn=เลื่อน, Enter=ดูวันนั้น, Esc=กลับ");
inline constexpr std::size_t kResultsLegendCells = gfx::CountedCells(kResultsLegend.view());
static_assert(kResultsLegendCells <= 77);
inline constexpr std::array<gfx::ByteString<6>, 12> kMonthAbbreviations = {
    gfx::ByteString<6>(LB_TEXT("ม.ค.").view()), gfx::ByteString<6>(LB_TEXT("ก.พ.").view()),
    gfx::ByteString<6>(LB_TEXT("มี.ค.").view()), gfx::ByteString<6>(LB_TEXT("เม.ย.").view()),
    gfx::ByteString<6>(LB_TEXT("พ.ค.").view()), gfx::ByteString<6>(LB_TEXT("มิ.ย.").view()),
    gfx::ByteString<6>(LB_TEXT("ก.ค.").view()), gfx::ByteString<6>(LB_TEXT("ส.ค.").view()),
    gfx::ByteString<6>(LB_TEXT("ก.ย.").view()), gfx::ByteString<6>(LB_TEXT("ต.ค.").view()),
    gfx::ByteString<6>(LB_TEXT("พ.ย.").view()), gfx::ByteString<6>(LB_TEXT("ธ.ค.").view()),
};

}  // namespace monthlog::texts
