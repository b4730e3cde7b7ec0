#pragma once
// Two copies of one month, compared and merged slot by slot: what diff shows and what
// merge writes. Texts are compared as they are written (the order a tone mark was typed
// in makes no difference); a slot whose length byte is past 130 is damaged and is never
// taken over another text on its own.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "result.h"

namespace tool {

// One slot as one copy holds it.
struct SlotSide {
  std::vector<std::uint8_t> text;  // in the program's code; a damaged slot's first 130 bytes
  bool damaged = false;
};

struct SlotDifference {
  int day = 0;   // from 1
  int slot = 0;  // 1-10
  SlotSide a, b;
};
// Every slot in which the two months' records differ. Both hold whole records; the
// days compared are those both hold.
std::vector<SlotDifference> DifferingSlots(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// A slot the merge cannot settle by itself: two different texts (three-way: changed on
// both sides differently), or a damaged slot against another text.
struct MergeConflict {
  int day = 0;
  int slot = 0;
  SlotSide a, b;
};

struct MergePlan {
  // The merged month: A's records with what is taken from B put in. An unsettled
  // conflict's slot holds A's text until Settle.
  std::vector<std::uint8_t> bytes;
  int fromB = 0;  // slots that take B's text
  std::vector<MergeConflict> conflicts;
};
// Merges B into A, three-way when `base` is the month as it was before the two parted.
// Refused when the copies are not whole records or hold different numbers of days.
Result<MergePlan> PlanMerge(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                            std::optional<std::span<const std::uint8_t>> base);

// Puts a conflict's chosen text in the merged month.
void Settle(MergePlan& plan, const MergeConflict& conflict, std::span<const std::uint8_t> text);

enum class Preference { A, B, Longer };
// The text a preference takes: "longer" is the one of more characters, A on a tie.
const std::vector<std::uint8_t>& Preferred(const MergeConflict& conflict, Preference preference);

// The two texts as one entry, "A / B", when that fits the slot's 130 bytes and the 68
// cells the day page shows.
std::optional<std::vector<std::uint8_t>> Joined(const MergeConflict& conflict);

}  // namespace tool

namespace tool {

// A copy that a synchronising service kept beside a month when two machines changed it
// before they met: Syncthing's "JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA",
// Nextcloud's "JAN2026 (conflicted copy 2026-01-05 120000).DTA", Dropbox's
// "JAN2026 (Laptop's conflicted copy 2026-01-05).DTA", and the "JAN2026 (1).DTA" of
// those that only number a second file; the month and the ".DTA" in any case.
struct ConflictCopy {
  std::string month;    // "JAN2026.DTA"
  std::string service;  // "Syncthing", "Nextcloud", "Dropbox", "a numbered copy"
};
std::optional<ConflictCopy> ConflictCopyOf(const std::string& fileName);
// The month a file's name stands for ("JAN2026.DTA"): its own, or the one a conflict
// copy belongs to; empty when the name tells none.
std::string MonthOfCopy(const std::string& path);

}  // namespace tool
