/*
 * Builds, checks and settles the journal that protects a day record while it is overwritten in
 * place. A writer calls PutJournal before touching the month and TakeJournalAway after flushing
 * it; SettleJournal deals with a journal that was left behind. Readers take PendingJournal and
 * ApplyPendingJournal instead, which change only bytes in memory. Both ways go through
 * ReadJournal, which accepts whole journals only, and FitOf, which compares the standing record
 * piece by piece.
 */
#include "monthlog/month_journal.h"

#include <algorithm>
#include <cstring>

#include "monthlog/pass_rescue.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"

namespace monthlog {
namespace {

// ReadJournal compares all eight bytes, so a file that differs only in the last one is not read as
// a journal.
constexpr std::array<std::uint8_t, 8> kMagic = {'L', 'O', 'G', 'J', 'R', 'N', 'L', 1};
constexpr std::size_t kNameBytes = 12;
// magic, month name, day index, the old record's sums, the new record, the journal's sum
constexpr std::size_t kNameAt = kMagic.size();
// Each offset builds on the one before: name at 8, day at 20, sums at 24, record at 56. Changing a
// size moves all that follows, and journals already on a disk no longer read.
constexpr std::size_t kDayAt = kNameAt + kNameBytes;
constexpr std::size_t kSumsAt = kDayAt + 4;
constexpr std::size_t kRecordAt = kSumsAt + 8 * kMostSectorsOfARecord;
constexpr std::size_t kOwnSumAt = kRecordAt + kDayRecordBytes;
constexpr std::size_t kJournalBytes = kOwnSumAt + 8;

std::uint64_t Checksum(std::span<const std::uint8_t> bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

// The lowest byte goes first whatever the machine's own order: 0x0102 in four bytes is 02 01 00
// 00. The vector must already be long enough.
void PutLittle(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint64_t GetLittle(std::span<const std::uint8_t> in, std::size_t at, int bytes) {
  std::uint64_t value = 0;
  // The byte is widened before the shift, as shifts of 32 and more do not fit an int.
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{in[at + i]} << (8 * i);
  return value;
}

// Where the sectors of the file cut the record of day `dayIndex`: the pieces as
// (start, length) within the record.
struct Piece {
  std::size_t at = 0;
  std::size_t size = 0;
};
// Sectors are counted from the start of the file, not of the record, so different days can be cut
// at different places. Writer and reader must both cut by the same day index for the sums to line
// up.
std::vector<Piece> PiecesOf(int dayIndex) {
  const std::size_t start = static_cast<std::size_t>(dayIndex) * kDayRecordBytes;
  std::vector<Piece> pieces;
  for (std::size_t at = start; at < start + kDayRecordBytes;) {
    // The piece ends at the next sector boundary or the record's end, whichever is nearer. From
    // byte 1000 the boundary is (1 + 1) * 512 = 1024, a piece of 24 bytes; from 1024 it is 1536,
    // so the loop always moves on.
    const std::size_t end = std::min(start + kDayRecordBytes, (at / kSectorBytes + 1) * kSectorBytes);
    pieces.push_back({at - start, end - at});
    at = end;
  }
  return pieces;
}

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return upper;
}

}  // namespace

std::string JournalNameOf(std::string_view monthFileName) {
  // A name without a dot is kept whole, since rfind then gives npos.
  return std::string(monthFileName.substr(0, monthFileName.rfind('.'))) + ".JNL";
}

std::vector<std::uint8_t> JournalBytes(std::string_view monthFileName, int dayIndex,
                                       std::span<const std::uint8_t, kDayRecordBytes> oldRecord,
                                       std::span<const std::uint8_t, kDayRecordBytes> newRecord) {
  std::vector<std::uint8_t> out(kJournalBytes, 0);
  std::ranges::copy(kMagic, out.begin());
  // JAN2026.DTA fills 11 of the 12 bytes, and the zero left over ends the name for ReadJournal. A
  // name of 12 has no zero and is read to the field's end.
  const std::string name = UpperName(monthFileName).substr(0, kNameBytes);
  std::ranges::copy(name, out.begin() + kNameAt);
  PutLittle(out, kDayAt, static_cast<std::uint32_t>(dayIndex), 4);
  const std::vector<Piece> pieces = PiecesOf(dayIndex);
  // With fewer than four pieces the remaining sums stay 0; FitOf cuts the same day the same way
  // and does not look at them.
  for (std::size_t i = 0; i < pieces.size(); ++i)
    PutLittle(out, kSumsAt + 8 * i, Checksum(oldRecord.subspan(pieces[i].at, pieces[i].size)), 8);
  std::ranges::copy(newRecord, out.begin() + kRecordAt);
  // This sum covers everything before it, so it has to be computed last.
  PutLittle(out, kOwnSumAt, Checksum(std::span(out).first(kOwnSumAt)), 8);
  return out;
}

std::optional<Journal> ReadJournal(std::span<const std::uint8_t> bytes) {
  // The size is tested first, because the fixed offsets below are read without further checks.
  if (bytes.size() != kJournalBytes || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin())) return std::nullopt;
  if (GetLittle(bytes, kOwnSumAt, 8) != Checksum(bytes.first(kOwnSumAt))) return std::nullopt;
  Journal journal;
  const auto name = bytes.subspan(kNameAt, kNameBytes);
  journal.monthName.assign(name.begin(), std::find(name.begin(), name.end(), 0));
  const std::uint64_t day = GetLittle(bytes, kDayAt, 4);
  // The index is later multiplied into a place in the month file, so it is held to 0 up to
  // kMostDaysOfAnyMonth - 1 here.
  if (day >= static_cast<std::uint64_t>(kMostDaysOfAnyMonth)) return std::nullopt;
  journal.dayIndex = static_cast<int>(day);
  for (std::size_t i = 0; i < kMostSectorsOfARecord; ++i) journal.oldSums[i] = GetLittle(bytes, kSumsAt + 8 * i, 8);
  std::copy_n(bytes.begin() + kRecordAt, kDayRecordBytes, journal.newRecord.begin());
  return journal;
}

JournalFit FitOf(const Journal& journal, std::string_view monthFileName,
                 std::span<const std::uint8_t, kDayRecordBytes> standing) {
  if (!platform::dos_names::EqualNoCase(journal.monthName, monthFileName)) return JournalFit::Foreign;
  // Asked before the pieces, since a record that is all new would also pass the loop below and be
  // replayed for nothing.
  if (std::ranges::equal(standing, journal.newRecord)) return JournalFit::Done;
  const std::vector<Piece> pieces = PiecesOf(journal.dayIndex);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto piece = standing.subspan(pieces[i].at, pieces[i].size);
    const bool isNew = std::equal(piece.begin(), piece.end(), journal.newRecord.begin() + pieces[i].at);
    // Each piece must be new or match the old sum at its own position. First piece new and second
    // old gives Replay; a single piece that is neither makes the whole record Foreign.
    if (!isNew && Checksum(piece) != journal.oldSums[i]) return JournalFit::Foreign;
  }
  return JournalFit::Replay;
}

bool ApplyPendingJournal(const Journal& journal, std::string_view monthFileName, std::span<std::uint8_t> month) {
  const std::size_t at = static_cast<std::size_t>(journal.dayIndex) * kDayRecordBytes;
  // A month too short to hold the day whole is left as it is; first() below needs the full record.
  if (month.size() < at + kDayRecordBytes) return false;
  const auto standing = month.subspan(at).first<kDayRecordBytes>();
  if (FitOf(journal, monthFileName, standing) != JournalFit::Replay) return false;
  std::ranges::copy(journal.newRecord, standing.begin());
  return true;
}

bool ApplyPendingJournal(const std::optional<std::vector<std::uint8_t>>& journalBytes, std::string_view monthFileName,
                         std::span<std::uint8_t> month) {
  if (!journalBytes) return false;
  const std::optional<Journal> journal = ReadJournal(*journalBytes);
  return journal && ApplyPendingJournal(*journal, monthFileName, month);
}

std::optional<std::vector<std::uint8_t>> PendingJournal(const std::string& dir, std::string_view monthEntry) {
  // One byte more than a journal holds shows a file that is none.
  return platform::ReadSideFile(dir, JournalNameOf(monthEntry), kJournalBytes + 1);
}

// The month is put right, or the entries kept aside, before the journal is removed. If that is
// interrupted, the journal is still there for the next call.
Settlement SettleJournal(const std::string& dir, const std::string& monthEntry) {
  Settlement settled;
  const std::string name = JournalNameOf(monthEntry);
  const std::optional<std::vector<std::uint8_t>> bytes = PendingJournal(dir, monthEntry);
  if (!bytes) {
    // Missing, or there but unreadable: only the first is nothing to settle.
    settled.what = platform::dos_names::FindEntryIn(dir, name) ? Settled::Left : Settled::None;
    return settled;
  }
  auto removed = [&](Settled what) {
    // A failed removal turns any outcome into Left, so Left can also mean that the month was
    // already replayed.
    settled.what = platform::EraseSideFile(dir, name, true) == 0 ? what : Settled::Left;
    return settled;
  };
  const std::optional<Journal> journal = ReadJournal(*bytes);
  if (!journal) {
    // Only what a journal cut short can look like goes: the start of one, or nothing
    // written yet. Any other file of that name is not ours to remove.
    const std::size_t start = std::min(bytes->size(), kMagic.size());
    // Only the bytes present are compared, so an empty file or one holding just LOG counts as a
    // journal cut short. A full-length one with a wrong sum does too.
    const bool ours = std::equal(bytes->begin(), bytes->begin() + static_cast<long>(start), kMagic.begin()) ||
                      std::ranges::all_of(*bytes, [](std::uint8_t b) { return b == 0; });
    // PendingJournal asks for one byte more than a journal has, which is how a longer file shows
    // itself here.
    if (!ours || bytes->size() > kJournalBytes) {
      settled.what = Settled::Left;
      return settled;
    }
    return removed(Settled::Discarded);
  }
  settled.day = journal->dayIndex + 1;
  const std::string monthPath =
      dir + "/" +
      platform::dos_names::FindEntryIn(dir, monthEntry, platform::dos_names::EntryKind::RegularFile)
          .value_or(monthEntry);
  const std::int64_t at = std::int64_t{journal->dayIndex} * static_cast<std::int64_t>(kDayRecordBytes);
  RecordBytes standing{};
  const int read = platform::ReadAt(monthPath, at, standing);
  // ERANGE goes on where other errors stop: with no record to compare, the journal counts as
  // Foreign and its entries are kept aside.
  if (read != 0 && read != ERANGE) {
    settled.what = Settled::Left;
    return settled;
  }
  const JournalFit fit = read == 0 ? FitOf(*journal, monthEntry, standing) : JournalFit::Foreign;
  if (fit == JournalFit::Done) return removed(Settled::Done);
  if (fit == JournalFit::Replay) {
    // The journal stays if this write fails, as it may be the only whole copy of the record.
    if (platform::WriteAt(monthPath, at, journal->newRecord) != 0) {
      settled.what = Settled::Left;
      return settled;
    }
    return removed(Settled::Replayed);
  }
  const std::string json = PassAsImportJson(journal->monthName, settled.day, DayRecordFromBytes(journal->newRecord));
  std::string stem = journal->monthName.substr(0, journal->monthName.find('.'));
  // Day index 4 of JAN2026 gives JAN2026-day05-journal.
  stem += std::string("-day") + (settled.day < 10 ? "0" : "") + std::to_string(settled.day) + "-journal";
  const auto jsonBytes = std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size());
  const platform::KeptAside kept =
      dir == "." ? platform::KeepAside(stem, ".json", jsonBytes) : platform::KeepAsideIn(dir, stem, ".json", jsonBytes);
  // Without a kept copy the journal must not be removed, or its entries would be lost.
  if (!kept.path) {
    settled.what = Settled::Left;
    return settled;
  }
  settled.keptPath = *kept.path;
  return removed(Settled::KeptAside);
}

bool PutJournal(const std::string& dir, std::string_view monthEntry, int dayIndex,
                std::span<const std::uint8_t, kDayRecordBytes> oldRecord,
                std::span<const std::uint8_t, kDayRecordBytes> newRecord) {
  const std::vector<std::uint8_t> bytes = JournalBytes(monthEntry, dayIndex, oldRecord, newRecord);
  const std::string name = JournalNameOf(monthEntry);
  // A journal already standing there is settled before a single second try; other errors are not
  // retried.
  int error = platform::WriteSideFile(dir, name, bytes);
  // One of this writer's own that the disk would not let go of, most likely: settled,
  // it makes room.
  if (error == EEXIST && SettleJournal(dir, std::string(monthEntry)).what != Settled::Left)
    error = platform::WriteSideFile(dir, name, bytes);
  return error == 0;
}

// Called before the month is flushed, this would leave a torn record with nothing to mend it from.
void TakeJournalAway(const std::string& dir, std::string_view monthEntry) {
  platform::EraseSideFile(dir, JournalNameOf(monthEntry), false);
}

}  // namespace monthlog
