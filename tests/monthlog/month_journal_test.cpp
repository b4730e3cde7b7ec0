/*
 * Checks that a journal holding a day's old and new record can finish or reject an interrupted
 * month write. The first tests stay in memory: JournalBytes builds a journal, ReadJournal parses
 * it, and FitOf or ApplyPendingJournal compares it with the record standing in the month. The
 * SettledJournal tests do the same with files in a temporary directory, where SettleJournal must
 * also deal with the journal file. Days are passed zero-based, so 3 means the fourth day, which
 * file names call day04.
 */
#include "monthlog/month_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos_test_support.h"

namespace monthlog {
namespace {

constexpr char kMonth[] = "JAN2026.DTA";

// Two records that differ in every byte, so every sector's piece tells them apart.
RecordBytes Filled(std::uint8_t seed) {
  RecordBytes record{};
  // The sum is cut to a byte and wraps past 255. As both records use the same step, kNew is one
  // higher than kOld at each offset, modulo 256.
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(seed + i * 7);
  return record;
}
const RecordBytes kOld = Filled(1);
const RecordBytes kNew = Filled(2);

// The sector boundaries inside day `day`'s record, as offsets in the record.
std::vector<std::size_t> CutsOf(int day) {
  std::vector<std::size_t> cuts = {0};
  const std::size_t start = static_cast<std::size_t>(day) * kDayRecordBytes;
  // Starts at the first boundary strictly after the record's start and stops before its end, so a
  // record that begins or ends on a sector boundary gets no empty piece.
  for (std::size_t b = (start / kSectorBytes + 1) * kSectorBytes; b < start + kDayRecordBytes; b += kSectorBytes)
    cuts.push_back(b - start);
  cuts.push_back(kDayRecordBytes);
  return cuts;
}

TEST(MonthJournal, EveryTearOfEveryDayIsReplayedAndNothingElse) {
  for (int day = 0; day < kMostDaysOfAnyMonth; ++day) {
    const Journal journal = *ReadJournal(JournalBytes(kMonth, day, kOld, kNew));
    const std::vector<std::size_t> cuts = CutsOf(day);
    const std::size_t pieces = cuts.size() - 1;
    ASSERT_LE(pieces, kMostSectorsOfARecord);
    // Each bit says whether one piece reached the disk. With three pieces the masks run from 0 to
    // 7: 7 is the whole new record, so Done, while 0 to 6 need a replay.
    for (unsigned mask = 0; mask < (1u << pieces); ++mask) {
      RecordBytes standing = kOld;
      for (std::size_t p = 0; p < pieces; ++p)
        if (mask & (1u << p)) std::copy(kNew.begin() + cuts[p], kNew.begin() + cuts[p + 1], standing.begin() + cuts[p]);
      const JournalFit expected = mask == (1u << pieces) - 1 ? JournalFit::Done : JournalFit::Replay;
      EXPECT_EQ(FitOf(journal, kMonth, standing), expected) << "day " << day + 1 << ", new sectors " << mask;
      // One byte that is neither old nor new, in any piece: another record than the one named.
      for (std::size_t p = 0; p < pieces; ++p) {
        // Old and new values are neighbours, so at most two steps reach a byte that is neither.
        RecordBytes other = standing;
        while (other[cuts[p]] == kOld[cuts[p]] || other[cuts[p]] == kNew[cuts[p]]) ++other[cuts[p]];
        EXPECT_EQ(FitOf(journal, kMonth, other), JournalFit::Foreign) << "day " << day + 1 << ", piece " << p;
      }
    }
  }
}

TEST(MonthJournal, OnlyAWholeJournalOfThisMonthCounts) {
  const std::vector<std::uint8_t> whole = JournalBytes(kMonth, 3, kOld, kNew);
  ASSERT_TRUE(ReadJournal(whole));
  for (std::size_t size = 0; size < whole.size(); ++size)
    EXPECT_FALSE(ReadJournal(std::span(whole).first(size))) << "cut at " << size;
  // Samples every fifth byte; flipping one bit there must already invalidate the journal.
  for (std::size_t at = 0; at < whole.size(); at += 5) {
    std::vector<std::uint8_t> changed = whole;
    changed[at] ^= 0x01;
    EXPECT_FALSE(ReadJournal(changed)) << "byte " << at;
  }
  const Journal journal = *ReadJournal(whole);
  // Month names match without regard to case, while JournalNameOf keeps the case of the stem it is
  // given.
  EXPECT_EQ(FitOf(journal, "jan2026.dta", kOld), JournalFit::Replay);
  EXPECT_EQ(FitOf(journal, "FEB2026.DTA", kOld), JournalFit::Foreign);
  EXPECT_EQ(JournalNameOf("jan2026.dta"), "jan2026.JNL");
}

TEST(MonthJournal, AReaderTakesAFittingJournalInMemory) {
  std::vector<std::uint8_t> month(31 * kDayRecordBytes, 0);
  PutDayRecord(month, 3, DayRecordFromBytes(kOld));
  std::copy(kOld.begin(), kOld.end(), month.begin() + 3 * kDayRecordBytes);
  const auto journal = std::optional(JournalBytes(kMonth, 3, kOld, kNew));
  // Ends 100 bytes into the fourth day's record, so there is no whole record to compare or
  // replace.
  std::vector<std::uint8_t> shortMonth(month.begin(), month.begin() + 3 * kDayRecordBytes + 100);
  EXPECT_FALSE(ApplyPendingJournal(journal, kMonth, shortMonth));
  EXPECT_FALSE(ApplyPendingJournal(journal, "FEB2026.DTA", month));
  ASSERT_TRUE(ApplyPendingJournal(journal, kMonth, month));
  EXPECT_TRUE(std::equal(kNew.begin(), kNew.end(), month.begin() + 3 * kDayRecordBytes));
  EXPECT_FALSE(ApplyPendingJournal(journal, kMonth, month)) << "the record is the new one now";
}

class SettledJournal : public dos_test::InTempDirectory {
 protected:
  void MakeMonth(const RecordBytes& day4) {
    std::string month(31 * kDayRecordBytes, '\0');
    std::copy(day4.begin(), day4.end(), month.begin() + 3 * kDayRecordBytes);
    MakeFile(kMonth, month);
  }
  std::string Day4() const { return Contents(kMonth).substr(3 * kDayRecordBytes, kDayRecordBytes); }
  static std::string Text(const RecordBytes& r) { return {r.begin(), r.end()}; }
};

TEST_F(SettledJournal, AWriterReplaysOnlyOntoTheRecordItNames) {
  RecordBytes elsewhere = kOld;
  elsewhere[0] = 9;  // a day this folder holds of its own
  const std::vector<std::uint8_t> whole = JournalBytes(kMonth, 3, kOld, kNew);
  struct Case {
    const char* name;
    RecordBytes standing;
    std::size_t journalBytes;  // the journal as far as it was written
    Settled what;
    RecordBytes after;
  } cases[] = {
      {"the month not yet written", kOld, whole.size(), Settled::Replayed, kNew},
      {"the month written", kNew, whole.size(), Settled::Done, kNew},
      {"a journal cut short", kOld, whole.size() - 1, Settled::Discarded, kOld},
      {"another machine's day", elsewhere, whole.size(), Settled::KeptAside, elsewhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMonth(c.standing);
    MakeFile("JAN2026.JNL", std::string(whole.begin(), whole.begin() + static_cast<long>(c.journalBytes)));
    const Settlement settled = SettleJournal(".", kMonth);
    EXPECT_EQ(settled.what, c.what);
    EXPECT_EQ(Day4(), Text(c.after));
    // In all four cases the journal file goes away; only the foreign one lives on, as JSON.
    EXPECT_FALSE(std::filesystem::exists("JAN2026.JNL"));
    EXPECT_EQ(std::filesystem::exists("JAN2026-day04-journal.json"), c.what == Settled::KeptAside);
    std::filesystem::remove("JAN2026-day04-journal.json");
  }
  EXPECT_EQ(SettleJournal(".", kMonth).what, Settled::None);
}

TEST_F(SettledJournal, AJournalTheDiskRefusesIsNoneAndANameOfTheUsersIsLeftAlone) {
  MakeMonth(kOld);
  for (platform::FileOp op : {platform::FileOp::Create, platform::FileOp::Write, platform::FileOp::Flush}) {
    dos_test::MachineWith faults({{op, "JAN2026.JNL", ENOSPC, 1, 1}});
    EXPECT_FALSE(PutJournal(".", kMonth, 3, kOld, kNew));
    EXPECT_FALSE(std::filesystem::exists("JAN2026.JNL"));
  }
  // Unlike a journal cut short, which is discarded, text that is no journal stays, and it blocks a
  // new journal too.
  MakeFile("JAN2026.JNL", "a file of the user's, no journal");
  EXPECT_EQ(SettleJournal(".", kMonth).what, Settled::Left);
  EXPECT_FALSE(PutJournal(".", kMonth, 3, kOld, kNew));
  EXPECT_EQ(Contents("JAN2026.JNL"), "a file of the user's, no journal");
  std::filesystem::remove("JAN2026.JNL");
  // The link dangles until the next line makes its target, and its lower-case name still counts as
  // the journal's. PutJournal must neither write through it nor replace it.
  std::filesystem::create_symlink("letter.txt", "jan2026.jnl");
  MakeFile("letter.txt", "the user's");
  EXPECT_FALSE(PutJournal(".", kMonth, 3, kOld, kNew));
  EXPECT_EQ(Contents("letter.txt"), "the user's");
  EXPECT_TRUE(std::filesystem::is_symlink("jan2026.jnl"));
}

}  // namespace
}  // namespace monthlog
