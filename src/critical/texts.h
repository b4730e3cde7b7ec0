/*
 * Holds the box's Thai wording as constants in the program's one-byte character code and has the
 * compiler check their sizes, so a reworded text stops the build instead of shifting the layout.
 * Bytes and cells differ because marks such as the tone marks are stored but not counted when
 * centring. A new wording therefore needs both numbers recounted in its assertion.
 */
#pragma once
// The wording of the Retry/Abort box. The box is laid out on these byte lengths and
// cell counts, so each is held here.

#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/charset.h"
#include "gfx/text_literal.h"

namespace critical::texts {

// Cells are those of the centring rule, not glyph widths: kReadFault has 14 bytes, two of them
// marks (224 and 218), so 12 cells.
template <typename Text>
constexpr bool Fits(const Text& text, std::size_t bytes, std::size_t cells) {
  return text.size() == bytes && gfx::CountedCells(text.view()) == cells;
}

// Followed by the drive letter.
inline constexpr auto kDriveLine = LB_TEXT("เกิดความผิดพลาดที่ไดรฟ์ ");
// The 19 cells include the closing space and leave out the drive letter; with the letter the line
// has 25 bytes and 20 cells.
static_assert(Fits(kDriveLine, 24, 19) && kDriveLine.view().back() == ' ');

inline constexpr auto kDeviceLine = LB_TEXT("เครื่องพิมพ์หรืออุปกรณ์เกิดข้อผิดพลาด");
static_assert(Fits(kDeviceLine, 37, 27));

inline constexpr auto kQuestion = LB_TEXT("ต้องการลองใหม่หรือยกเลิกการทำงาน?");
static_assert(Fits(kQuestion, 33, 29));

inline constexpr auto kRetryLabel = LB_TEXT("  R  ");
inline constexpr auto kAbortLabel = LB_TEXT("  A  ");
inline constexpr auto kRetryCaption = LB_TEXT("- ลองใหม่อีกที");
// Only the byte length is held for the captions, so a change in the number of marks passes here:
// these 14 bytes are 11 cells.
static_assert(kRetryCaption.size() == 14);
inline constexpr auto kAbortCaption = LB_TEXT("- ยกเลิกกลับไปเมนู");
static_assert(kAbortCaption.size() == 18);

inline constexpr auto kWriteProtected = LB_TEXT("ดิสก์ถูกป้องกันการเขียนข้อมูล");
static_assert(Fits(kWriteProtected, 29, 21));
inline constexpr auto kUnknownUnit = LB_TEXT("ไม่รู้จักหน่วยอุปกรณ์นั้น");
static_assert(Fits(kUnknownUnit, 25, 16));
inline constexpr auto kDriveNotReady = LB_TEXT("ดิสก์ไดรฟ์ไม่พร้อมทำงาน");
static_assert(Fits(kDriveNotReady, 23, 18));
inline constexpr auto kUnknownCommand = LB_TEXT("ไม่รู้จักคำสั่งนี้");
static_assert(Fits(kUnknownCommand, 18, 10));
inline constexpr auto kDataError = LB_TEXT("ข้อมูลผิดพลาดจาก CRC");
static_assert(Fits(kDataError, 20, 17));
inline constexpr auto kBadRequestLength = LB_TEXT("ความยาวคำร้องขอไม่ตรงตามกำหนด");
static_assert(Fits(kBadRequestLength, 29, 27));
inline constexpr auto kSeekError = LB_TEXT("หัวอ่านค้นหาตำแหน่งบนแผ่นดิสก์ผิดพลาด");
static_assert(Fits(kSeekError, 37, 29));
inline constexpr auto kUnknownMedia = LB_TEXT("ไม่รู้จักประเภทแผ่นดิสก์");
static_assert(Fits(kUnknownMedia, 24, 17));
inline constexpr auto kSectorNotFound = LB_TEXT("ค้นหาเซกเตอร์ไม่พบ");
static_assert(Fits(kSectorNotFound, 18, 15));
inline constexpr auto kWriteFault = LB_TEXT("การเขียนผิดพลาด");
static_assert(Fits(kWriteFault, 15, 13));
inline constexpr auto kReadFault = LB_TEXT("การอ่านผิดพลาด");
static_assert(Fits(kReadFault, 14, 12));
inline constexpr auto kGeneralFailure = LB_TEXT("เกิดความขัดข้องทั่วไปในดิสก์");
static_assert(Fits(kGeneralFailure, 28, 21));
inline constexpr auto kFatDamaged = LB_TEXT("file allocation table เสีย");
static_assert(Fits(kFatDamaged, 26, 25));
inline constexpr auto kUnlistedError = LB_TEXT("ความผิดพลาดแบบที่ไม่ทราบสาเหตุของดิสก์");
static_assert(Fits(kUnlistedError, 38, 31));

}  // namespace critical::texts
