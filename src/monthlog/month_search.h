#pragma once
// Finding a text in the month files: from a day of one month on, through the later
// days of its file and then the folder's later month files in date order. Only reads.

#include <cstdint>
#include <optional>
#include <span>

#include "gfx/byte_string.h"
#include "monthlog/month_folder.h"

namespace monthlog {

// True when `entry` holds `text`, both read as they are written (Thai marks in any of
// the orders that look alike); Latin letters, the accented ones included, match
// without regard to case, every other byte only itself. An empty text is held by none.
bool EntryHolds(std::span<const std::uint8_t> entry, std::span<const std::uint8_t> text);

struct FoundDay {
  gfx::ByteString<130> fileName;
  std::int16_t dayIndex = 0;
  std::uint16_t slots = 0;  // bit s - 1 for each slot s that holds the text
};

// The first day at or after `dayIndex` of `fileName`, then of the later month files,
// whose entries hold `text`. A file that is not a month file's name is searched alone.
std::optional<FoundDay> FindDayHolding(std::span<const std::uint8_t> text, const gfx::ByteString<130>& fileName,
                                       int dayIndex);

// The search's screens over the month browser: the question for the text (an empty
// answer gives nothing), the marks beside the slots that hold it, and the box that
// says nothing more was found.
std::optional<gfx::ByteString<130>> AskSearchText();
void DrawFoundMarks(std::uint16_t slots);
void NothingMoreFoundBox();

}  // namespace monthlog
