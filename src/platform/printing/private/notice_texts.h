#pragma once
// The wording of the desktop notices about printouts, in UTF-8 for the desktop: Thai,
// like the program's own texts.

#include <string_view>

namespace platform::printing::texts {

inline constexpr std::string_view kSaved = "บันทึกงานพิมพ์ไว้แล้ว";
inline constexpr std::string_view kNotSaved = "เก็บงานพิมพ์ไม่ได้";
inline constexpr std::string_view kNotPrintedKept = "พิมพ์ไม่สำเร็จ เก็บงานพิมพ์ไว้แล้ว";
inline constexpr std::string_view kSentToQueue = "ส่งงานพิมพ์เข้าคิวเครื่องพิมพ์แล้ว";
inline constexpr std::string_view kQueue = "คิว";
inline constexpr std::string_view kDefaultQueue = "คิวหลักของเครื่อง";
// The title of a print job that came with none.
inline constexpr std::string_view kJobTitle = "สมุดบันทึก";

}  // namespace platform::printing::texts
