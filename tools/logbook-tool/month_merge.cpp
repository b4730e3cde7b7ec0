/*
 * Compares two copies of one month slot by slot and merges them, guided by a common base when
 * there is one. PlanMerge starts from A's bytes, takes B's text where the choice is clear and
 * lists the rest as conflicts. A caller then picks a text, for instance through Preferred or
 * Joined, and writes it into the plan with Settle. The last two functions look at names alone and
 * tell which month a conflict copy belongs to.
 */
#include "month_merge.h"

#include <regex>

#include "gfx/charset.h"
#include "month_data.h"
#include "monthlog/month_file.h"

namespace tool {

namespace {

constexpr std::size_t kRecord = monthlog::kDayRecordBytes;

monthlog::LookedDay DayOf(std::span<const std::uint8_t> month, int dayIndex) {
  return monthlog::ReadDay(month.subspan(static_cast<std::size_t>(dayIndex) * kRecord).first<kRecord>());
}

// Bit slotIndex of damagedSlots, counted from 0, marks this slot as damaged.
SlotSide SideOf(const monthlog::LookedDay& day, int slotIndex) {
  const auto text = day.record.slots[static_cast<std::size_t>(slotIndex)].view();
  return {{text.begin(), text.end()}, (day.damagedSlots & (1u << slotIndex)) != 0};
}

// Both texts go through WrittenOrder first, so entries that differ only in stored order count as
// equal.
bool SameText(const SlotSide& x, const SlotSide& y) { return gfx::WrittenOrder(x.text) == gfx::WrittenOrder(y.text); }
bool Same(const SlotSide& x, const SlotSide& y) { return x.damaged == y.damaged && SameText(x, y); }

// Day and slot count from 1. The day is read afresh from the buffer and written back whole, so
// earlier changes to its other slots stay.
void Put(std::vector<std::uint8_t>& month, int day, int slot, std::span<const std::uint8_t> text) {
  monthlog::LookedDay looked = DayOf(month, day - 1);
  looked.record.slots[static_cast<std::size_t>(slot - 1)] = monthlog::SlotEntry(text);
  monthlog::PutDayRecord(month, day - 1, looked.record);
}

}  // namespace

// Compares only the days both inputs hold in full. Equal texts still count as different when just
// one side is damaged.
std::vector<SlotDifference> DifferingSlots(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  std::vector<SlotDifference> out;
  const int days = static_cast<int>(std::min(a.size(), b.size()) / kRecord);
  for (int d = 0; d < days; ++d) {
    const monthlog::LookedDay dayA = DayOf(a, d), dayB = DayOf(b, d);
    for (int s = 0; s < monthlog::kSlotCount; ++s) {
      SlotSide sideA = SideOf(dayA, s), sideB = SideOf(dayB, s);
      if (!Same(sideA, sideB)) out.push_back({d + 1, s + 1, std::move(sideA), std::move(sideB)});
    }
  }
  return out;
}

Result<MergePlan> PlanMerge(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::optional<std::span<const std::uint8_t>> base) {
  for (const auto& [copy, bytes] : {std::pair{"A", a}, std::pair{"B", b}})
    if (bytes.size() % kRecord != 0 || bytes.empty())
      return Failure{std::string(copy) + " is not a whole number of day records (" + std::to_string(bytes.size()) +
                     " bytes); see logbook-tool check"};
  if (a.size() != b.size())
    return Failure{"A holds " + std::to_string(a.size() / kRecord) + " days and B " +
                   std::to_string(b.size() / kRecord) + ": not two copies of one month"};
  if (base && base->size() != a.size())
    return Failure{"the base holds " + std::to_string(base->size() / kRecord) + " days and the month " +
                   std::to_string(a.size() / kRecord) + ": not the same month"};
  MergePlan plan;
  plan.bytes.assign(a.begin(), a.end());
  const int days = static_cast<int>(a.size() / kRecord);
  for (int d = 0; d < days; ++d) {
    const monthlog::LookedDay dayA = DayOf(a, d), dayB = DayOf(b, d);
    std::optional<monthlog::LookedDay> dayBase;
    if (base) dayBase = DayOf(*base, d);
    // A damaged slot that the merge keeps is written back with its length byte mended.
    if (dayA.damagedSlots) monthlog::PutDayRecord(plan.bytes, d, dayA.record);
    for (int s = 0; s < monthlog::kSlotCount; ++s) {
      SlotSide sideA = SideOf(dayA, s), sideB = SideOf(dayB, s);
      if (SameText(sideA, sideB) && !(sideA.damaged && sideB.damaged)) {
        // Only A is damaged here, so B's copy of the same text goes in; fromB does not count it.
        if (sideA.damaged) Put(plan.bytes, d + 1, s + 1, sideB.text);
        continue;
      }
      if (SameText(sideA, sideB)) continue;  // damaged alike on both sides: one text, mended
      bool takeB = false, conflict = false;
      if (sideA.damaged || sideB.damaged) {
        conflict = true;
      } else if (dayBase) {
        // Base x, A x, B y takes y. Base x, A empty, B x keeps A's deletion. Base x, A y, B z is a
        // conflict.
        const SlotSide sideBase = SideOf(*dayBase, s);
        // A damaged base slot tells nothing of what either side changed.
        if (sideBase.damaged)
          conflict = true;
        else if (SameText(sideA, sideBase))
          takeB = true;
        else if (!SameText(sideB, sideBase))
          conflict = true;
      } else if (sideA.text.empty()) {
        // Without a base, an empty slot counts as not filled in, so the side with text wins.
        takeB = true;
      } else if (!sideB.text.empty()) {
        conflict = true;
      }
      if (conflict) {
        // The plan's bytes keep A's text here until Settle puts another in.
        plan.conflicts.push_back({d + 1, s + 1, std::move(sideA), std::move(sideB)});
      } else if (takeB) {
        Put(plan.bytes, d + 1, s + 1, sideB.text);
        ++plan.fromB;
      }
    }
  }
  return plan;
}

// The text must already be in the log book's code. The conflict stays in plan.conflicts; only the
// bytes change.
void Settle(MergePlan& plan, const MergeConflict& conflict, std::span<const std::uint8_t> text) {
  Put(plan.bytes, conflict.day, conflict.slot, text);
}

// Returns a reference into the conflict, which must outlive it. Longer counts code bytes, and a
// tie goes to A.
const std::vector<std::uint8_t>& Preferred(const MergeConflict& conflict, Preference preference) {
  switch (preference) {
    case Preference::A: return conflict.a.text;
    case Preference::B: return conflict.b.text;
    case Preference::Longer: break;
  }
  return conflict.b.text.size() > conflict.a.text.size() ? conflict.b.text : conflict.a.text;
}

// Gives nothing when a side is empty or the result is too long for the slot or the day page. With
// one-cell characters, 40 and 25 make 40 + 3 + 25 = 68 cells, just within kDayPageCells; 26 would
// be one too many.
std::optional<std::vector<std::uint8_t>> Joined(const MergeConflict& conflict) {
  if (conflict.a.text.empty() || conflict.b.text.empty()) return std::nullopt;
  std::vector<std::uint8_t> joined = conflict.a.text;
  for (char c : std::string_view(" / ")) joined.push_back(static_cast<std::uint8_t>(c));
  joined.insert(joined.end(), conflict.b.text.begin(), conflict.b.text.end());
  if (joined.size() > sizeof(monthlog::SlotEntry) - 1 || TextCells(joined) > kDayPageCells) return std::nullopt;
  return joined;
}

}  // namespace tool

namespace tool {

// The patterns are built once, on the first call. Each captures the month part, which
// ParseMonthName must still accept: xyz1995 (1).dta fits a pattern but names no month.
std::optional<ConflictCopy> ConflictCopyOf(const std::string& fileName) {
  struct Pattern {
    const char* service;
    std::regex form;
  };
  static const std::vector<Pattern> kPatterns = [] {
    constexpr auto kFlags = std::regex::ECMAScript | std::regex::icase;
    return std::vector<Pattern>{
        {"Syncthing", std::regex(R"(^([a-z]{3}[0-9]{4})\.sync-conflict-[0-9]{8}-[0-9]{6}-[a-z0-9]{7}\.dta$)", kFlags)},
        {"Nextcloud",
         std::regex(R"(^([a-z]{3}[0-9]{4}) \(conflicted copy [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{6}\)\.dta$)", kFlags)},
        {"Dropbox", std::regex(R"(^([a-z]{3}[0-9]{4}) \([^()/]*'s? conflicted copy [^()/]*\)\.dta$)", kFlags)},
        {"a numbered copy", std::regex(R"(^([a-z]{3}[0-9]{4}) \([0-9]{1,3}\)\.dta$)", kFlags)},
    };
  }();
  std::smatch match;
  for (const Pattern& pattern : kPatterns) {
    if (!std::regex_match(fileName, match, pattern.form)) continue;
    if (const std::optional<MonthName> month = ParseMonthName(match[1].str() + ".DTA"))
      return ConflictCopy{month->canonical, pattern.service};
  }
  return std::nullopt;
}

// A plain month name is tried before the copy patterns; an empty string means neither fits.
std::string MonthOfCopy(const std::string& path) {
  const std::string base = BaseName(path);
  if (const std::optional<MonthName> month = ParseMonthName(base)) return month->canonical;
  if (const std::optional<ConflictCopy> copy = ConflictCopyOf(base)) return copy->month;
  return "";
}

}  // namespace tool
