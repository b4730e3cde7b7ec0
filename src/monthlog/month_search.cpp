#include "monthlog/month_search.h"

#include <algorithm>
#include <array>
#include <vector>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/calendar_texts.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace monthlog {
namespace {

std::optional<FoundDay> FindInMonth(std::span<const std::uint8_t> text, const gfx::ByteString<130>& fileName,
                                    int mostDays, int fromDay) {
  const std::string_view name(reinterpret_cast<const char*>(fileName.bytes.data()), fileName.size());
  const std::optional<MonthPages> pages = ReadMonthForLooking(name, mostDays);
  if (!pages) return std::nullopt;
  for (std::size_t d = static_cast<std::size_t>(std::max(fromDay, 0)); d < pages->days.size(); ++d) {
    const LookedDay& day = pages->days[d];
    std::uint16_t slots = 0;
    for (int s = 0; s < kSlotCount; ++s) {
      if (EntryHolds(day.record.slots[static_cast<std::size_t>(s)].view(), text)) slots |= 1u << s;
    }
    if (slots) return FoundDay{fileName, static_cast<std::int16_t>(d), slots};
  }
  return std::nullopt;
}

constexpr std::int16_t kAskLeft = 40, kAskTop = 140, kAskRight = 600, kAskBottom = 200;
constexpr std::int16_t kAskTextY = 163;

}  // namespace

bool EntryHolds(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> text) {
  if (text.empty()) return false;
  // Both as they are written: a tone mark the editor stores after SARA AM is no match
  // for a text that ends before it.
  const std::vector<std::uint8_t> written = gfx::WrittenOrder(entry), wanted = gfx::WrittenOrder(text);
  const auto same = [](std::uint8_t a, std::uint8_t b) { return gfx::FoldLatinCase(a) == gfx::FoldLatinCase(b); };
  return std::search(written.begin(), written.end(), wanted.begin(), wanted.end(), same) != written.end();
}

std::optional<FoundDay> FindDayHolding(std::span<const std::uint8_t> text, const gfx::ByteString<130>& fileName,
                                       int dayIndex) {
  const std::optional<MonthKey> start = MonthOfFileName(fileName.view());
  if (auto found = FindInMonth(text, fileName, start ? DaysIn(*start) : kMostDaysOfAnyMonth, dayIndex)) return found;
  if (!start) return std::nullopt;
  for (const MonthKey month : MonthFilesInFolder()) {
    if (month <= *start) continue;
    if (auto found = FindInMonth(text, MonthFileNameOf(month), DaysIn(month), 0)) return found;
  }
  return std::nullopt;
}

std::optional<gfx::ByteString<130>> AskSearchText() {
  gfx::SetDrawColor(3);
  gfx::ClearedFrame(kAskLeft, kAskTop, kAskRight, kAskBottom);
  gfx::SetDrawColor(14);
  gfx::DrawText(kAskLeft + 20, kAskTextY, texts::kSearchLabel);
  gfx::SetDrawColor(3);
  gfx::MessageBox(static_cast<std::int16_t>(texts::kSearchHintCells), 4, 315, 635, 345, texts::kSearchHint.view());
  const auto fieldX =
      static_cast<std::int16_t>(kAskLeft + 20 + 8 * (gfx::CountedCells(texts::kSearchLabel.view()) + 1));
  gfx::ByteString<130> text;
  gfx::SetColorWhite();
  gfx::EditLine(gfx::EditMode::FreeText, fieldX, kAskTextY, kAskRight - 20, text);
  if (text.empty()) return std::nullopt;
  return text;
}

void DrawFoundMarks(std::uint16_t slots) {
  gfx::SetDrawColor(12);
  for (int s = 1; s <= kSlotCount; ++s) {
    if (!(slots & (1u << (s - 1)))) continue;
    // A small arrow between the rule and the entry, clear of the editing cursor's cell.
    const int top = 28 * s + 17 + 3;
    for (int row = 0; row <= 8; ++row)
      glyphs::HRun(68, static_cast<std::int16_t>(68 + std::min(row, 8 - row)), static_cast<std::int16_t>(top + row));
  }
  gfx::SetColorWhite();
}

void NothingMoreFoundBox() {
  gfx::AlertBeep();
  gfx::LayeredPanel(170, 120, 470, 225, 8, 7, 0, 5);
  gfx::SetDrawColor(14);
  gfx::DrawText(gfx::CentreX(texts::kNothingMoreFound), 145, texts::kNothingMoreFound);
  gfx::KeyButton(230, 171, 280, 195, gfx::AsciiBytes("Enter"), 0, 5);
  gfx::SetDrawColor(15);
  gfx::DrawText(283, 175, texts::kNothingMoreCaption);
  platform::WaitForCharacter(platform::keys::kEnter);
}

}  // namespace monthlog
