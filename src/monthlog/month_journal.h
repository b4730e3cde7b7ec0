#pragma once
// A record overwritten in place can be torn by a power cut when it spans two sectors of
// the disk: half of it new, half old. So before a writer overwrites a record it puts a
// journal beside the month (the new record, its place, and checksums of the record it
// replaces, sector by sector) and flushes it; then the month is written and flushed,
// and the journal removed. A journal still there later is settled by the next writer,
// under the month's lock; readers take it into account in memory and write nothing.
//
// A journal is replayed only onto the record it names: the old record, or the old one
// torn by the new one sector by sector. Any other record (a journal that reached
// another machine through a folder sync, whose month holds that machine's own day) is
// never overwritten; the journal's entries are kept aside for import instead.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "monthlog/month_file.h"

namespace monthlog {

// What a disk writes whole, at the least; a record meets at most four of them.
inline constexpr std::size_t kSectorBytes = 512;
inline constexpr std::size_t kMostSectorsOfARecord = 4;

using RecordBytes = std::array<std::uint8_t, kDayRecordBytes>;

struct Journal {
  std::string monthName;  // upper case, "JAN2026.DTA"
  int dayIndex = 0;       // from 0
  RecordBytes newRecord{};
  // Of the replaced record's pieces as the sectors of the file cut it, first to last.
  std::array<std::uint64_t, kMostSectorsOfARecord> oldSums{};
};

// "JAN2026.JNL" beside "JAN2026.DTA" (a name of any case keeps it).
std::string JournalNameOf(std::string_view monthFileName);

std::vector<std::uint8_t> JournalBytes(std::string_view monthFileName, int dayIndex,
                                       std::span<const std::uint8_t, kDayRecordBytes> oldRecord,
                                       std::span<const std::uint8_t, kDayRecordBytes> newRecord);
// None for a journal that is not whole (torn while it was written, so the month was
// never touched) or no journal at all.
std::optional<Journal> ReadJournal(std::span<const std::uint8_t> bytes);

enum class JournalFit {
  Done,     // the record is the new one
  Replay,   // the old one, or torn between old and new: the new one belongs there
  Foreign,  // another record, or another month's journal: left alone
};
// How the journal meets a month of this name whose day holds `standing`.
JournalFit FitOf(const Journal& journal, std::string_view monthFileName,
                 std::span<const std::uint8_t, kDayRecordBytes> standing);

// A month's bytes as a reader should see them: the journal's record in its place when
// the journal fits (the month holds its day whole). True when it changed them.
bool ApplyPendingJournal(const Journal& journal, std::string_view monthFileName, std::span<std::uint8_t> month);
// The same from the journal's bytes as read (none: there is none).
bool ApplyPendingJournal(const std::optional<std::vector<std::uint8_t>>& journalBytes, std::string_view monthFileName,
                         std::span<std::uint8_t> month);

// The journal beside month `monthEntry` of folder `dir`, as read; none when there is none.
std::optional<std::vector<std::uint8_t>> PendingJournal(const std::string& dir, std::string_view monthEntry);

// The writer's part, under the month's lock.
enum class Settled {
  None,       // no journal
  Discarded,  // a journal not whole, removed: the month was never touched after it
  Done,       // the record was down already; the journal removed
  Replayed,   // the record put back whole, then the journal removed
  KeptAside,  // a journal for another record: its entries kept for import, it removed
  Left,       // could not be settled (the disk refused); it stays for the next writer
};
struct Settlement {
  Settled what = Settled::None;
  int day = 0;           // from 1, when the journal was whole
  std::string keptPath;  // KeptAside
};
Settlement SettleJournal(const std::string& dir, const std::string& monthEntry);

// Puts down the journal of a record about to be overwritten in place. False when it
// could not (a journal left that could not be settled, a full disk): the record is
// then written without one, as it always could be.
bool PutJournal(const std::string& dir, std::string_view monthEntry, int dayIndex,
                std::span<const std::uint8_t, kDayRecordBytes> oldRecord,
                std::span<const std::uint8_t, kDayRecordBytes> newRecord);
// After the record is flushed. A removal the disk refuses leaves a journal that the
// record already matches, which the next writer removes.
void TakeJournalAway(const std::string& dir, std::string_view monthEntry);

}  // namespace monthlog
