#pragma once
// The wording of the help prompt, the help viewer and its boxes. The boxes are laid out
// on these byte lengths and cell counts, so each is held here.

#include <cstddef>

#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace help::texts {

template <typename Text>
constexpr bool Fits(const Text& text, std::size_t bytes) {
  return text.size() == bytes;
}
template <typename Text>
constexpr bool Fits(const Text& text, std::size_t bytes, std::size_t cells) {
  return text.size() == bytes && gfx::CountedCells(text.view()) == cells;
}

// The help prompt.
inline constexpr auto kPromptHeading = LB_TEXT("ต้องการอ่านคำแนะนำใช่ไหม?");
static_assert(Fits(kPromptHeading, 25, 22));
inline constexpr auto kPromptOpenCaption = LB_TEXT("-อ่านคำแนะนำทั้งหมด");
static_assert(Fits(kPromptOpenCaption, 19));
inline constexpr auto kPromptBackCaption = LB_TEXT("-กลับไปสู่เมนูหลัก");
static_assert(Fits(kPromptBackCaption, 18));

// The missing-file box.
inline constexpr auto kMissingLine1 = LB_TEXT("ขออภัย หาแฟ้มคำแนะนำไม่พบเลย");
static_assert(Fits(kMissingLine1, 28));
inline constexpr auto kMissingLine2 = LB_TEXT("โปรดวางแฟ้ม HELP.VGA ในไดเรกทอรีนี้");
static_assert(Fits(kMissingLine2, 35));

// The Enter button's caption in the missing-file box and in the closing box.
inline constexpr auto kEnterCaption = LB_TEXT("-ตกลง กลับสู่เมนูหลัก");
static_assert(Fits(kEnterCaption, 21));

// The closing box.
inline constexpr auto kClosingLine = LB_TEXT("จบคำแนะนำเพียงเท่านี้");
static_assert(Fits(kClosingLine, 21));

// The page screen. No mark below the line: the title's rule runs under it.
inline constexpr auto kViewerTitle = LB_TEXT("คำแนะนำ การบันทึกรายเดือน");
static_assert(Fits(kViewerTitle, 25));
// Followed by the page number.
inline constexpr auto kPageLabel = LB_TEXT("หน้า ");
static_assert(Fits(kPageLabel, 5) && kPageLabel.view().back() == ' ');
inline constexpr auto kKeyLegend = LB_TEXT("Enter,PgDn-หน้าถัดไป  PgUp-ย้อนไป  Home-หน้าแรก  End-หน้าสุดท้าย  Esc-ออกจากวิธีใช้");
static_assert(Fits(kKeyLegend, 83, 73));
inline constexpr int kKeyLegendCells = 73;

inline constexpr auto kEnterLabel = LB_TEXT("Enter");
inline constexpr auto kEscLabel = LB_TEXT(" Esc ");
static_assert(Fits(kEnterLabel, 5) && Fits(kEscLabel, 5));

}  // namespace help::texts
