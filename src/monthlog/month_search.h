#pragma once
// Finding a text in the month files: from a day of one month on, through the later
// (or earlier) days of its file and then the folder's later (or earlier) month files in
// date order; or every slot of every month file at once. Only reads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gfx/byte_string.h"
#include "monthlog/month_folder.h"

namespace monthlog {

// True when `entry` holds `text`, both read as they are written (Thai marks in any of
// the orders that look alike); Latin letters, the accented ones included, match
// without regard to case, every other byte only itself. An empty text is held by none.
bool EntryHolds(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> text);
// Where in `entry` the text first stands, under the same rule.
std::optional<std::size_t> PlaceInEntry(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> text);

enum class SearchDirection { Forward, Backward };

// Month files that exist but could not be read on the way.
using UnreadableMonths = std::vector<MonthKey>;

struct FoundDay {
  gfx::ByteString<130> fileName;
  std::int16_t dayIndex = 0;
  std::uint16_t slots = 0;  // bit s - 1 for each slot s that holds the text
};

// The first day at or after `dayIndex` of `fileName`, then of the later month files,
// whose entries hold `text`; backward, the last day at or before it, then of the
// earlier month files. A file that is not a month file's name is searched alone. A
// damaged slot is searched as the page shows it, its first 130 bytes.
std::optional<FoundDay> FindDayHolding(std::span<const std::uint8_t> text, const gfx::ByteString<130>& fileName,
                                       int dayIndex, SearchDirection direction = SearchDirection::Forward,
                                       UnreadableMonths* unreadable = nullptr);

// One slot of the results list.
struct FoundSlot {
  MonthKey month;
  std::int16_t dayIndex = 0;
  std::int16_t slot = 1;  // 1-10
  SlotEntry entry;
};
struct SlotsHolding {
  std::vector<FoundSlot> slots;  // newest first
  UnreadableMonths unreadable;
};
// Every slot of the folder's month files that holds `text`, the newest first.
SlotsHolding FindSlotsHolding(std::span<const std::uint8_t> text);

// The search's screens over the month browser: the question for the text, which
// offers the last text searched (an empty answer or Esc gives nothing), the marks
// beside the slots that hold it, and the box that says nothing was found at all or
// nothing more that way, naming the months that could not be read.
std::optional<gfx::ByteString<130>> AskSearchText(std::span<const std::uint8_t> offered);
void DrawFoundMarks(std::uint16_t slots);
enum class NothingFound { AtAll, Forward, Backward };
void NothingMoreFoundBox(NothingFound what, const UnreadableMonths& unreadable);
// "FEB2024 MAR2024", cut to `cells` cells with "..." when longer.
gfx::ByteString<160> UnreadableNames(const UnreadableMonths& unreadable, std::size_t cells);

}  // namespace monthlog
