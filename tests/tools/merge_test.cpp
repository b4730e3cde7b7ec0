// Two copies of a month: merged slot by slot, compared, their conflict copies found and
// mended, and one month or day taken back from a backup.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/charset.h"
#include "month_merge.h"
#include "monthlog/month_file.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;
// A day record is ten entries, and an entry is a length byte and 130 bytes of text, so slot 2 of
// day 1 starts at byte 131 and day 2 at byte 1310.
constexpr std::size_t kRecord = monthlog::kDayRecordBytes;
constexpr std::size_t kEntry = sizeof(monthlog::SlotEntry);

std::vector<std::uint8_t> Code(std::string_view utf8) {
  // The program's code never needs more bytes than the UTF-8 text, so the buffer starts at that
  // size and is cut to the length really written.
  std::vector<std::uint8_t> out(utf8.size());
  const gfx::Utf8Encoding encoding = gfx::EncodeUtf8(utf8, out);
  EXPECT_FALSE(encoding.failedAt) << utf8;
  out.resize(encoding.length);
  return out;
}

// A month of `days` empty records with day 1's slot 1 set, or its length byte alone
// (a damaged slot) when `lengthByte` is given.
std::vector<std::uint8_t> Month(std::optional<std::string_view> slot1, int days = 31,
                                std::optional<std::uint8_t> lengthByte = std::nullopt) {
  // Zero bytes make every entry empty, because an entry with length 0 has no text.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(days) * kRecord, 0);
  if (slot1) {
    const std::vector<std::uint8_t> text = Code(*slot1);
    bytes[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + 1);
  }
  // This comes after the text is copied, so Month(ab130, 31, 200) keeps its 130 bytes of text
  // under a length byte that no sound entry can have.
  if (lengthByte) bytes[0] = *lengthByte;
  return bytes;
}

std::string Slot1(const std::vector<std::uint8_t>& month) {
  // The length is capped at 130, so a damaged byte such as 200 still reads the entry's own text
  // and does not run into slot 2.
  return gfx::DecodeToUtf8(std::span(month).subspan(1, std::min<std::size_t>(month[0], 130)));
}

TEST(MergePlan, SettlesWhatOneSideAloneTellsAndListsTheRest) {
  // The cases keep a bare pointer into this string as their expected text, so it must outlive
  // them.
  const std::string ab130(130, 'x');
  struct Case {
    const char* name;
    std::vector<std::uint8_t> a, b;
    std::optional<std::vector<std::uint8_t>> base;
    const char* merged;  // slot 1 after the merge, conflicts left as A's
    int fromB, conflicts;
  } cases[] = {
      {"both empty", Month(""), Month(""), {}, "", 0, 0},
      {"only A", Month("เช้า"), Month(""), {}, "เช้า", 0, 0},
      {"only B", Month(""), Month("เช้า"), {}, "เช้า", 1, 0},
      {"the same", Month("เช้า"), Month("เช้า"), {}, "เช้า", 0, 0},
      // A tone mark typed before or after SARA AM reads the same: one text.
      {"the same in another order", Month("น้ำ"), Month("นํ้า"), {}, "น้ำ", 0, 0},
      {"two texts", Month("เช้า"), Month("บ่าย"), {}, "เช้า", 0, 1},
      {"three-way: changed in B only", Month("เดิม"), Month("ใหม่"), Month("เดิม"), "ใหม่", 1, 0},
      {"three-way: changed in A only", Month("ใหม่"), Month("เดิม"), Month("เดิม"), "ใหม่", 0, 0},
      {"three-way: cleared in B", Month("เดิม"), Month(""), Month("เดิม"), "", 1, 0},
      {"three-way: both alike", Month("ใหม่"), Month("ใหม่"), Month("เดิม"), "ใหม่", 0, 0},
      {"three-way: both differently", Month("หนึ่ง"), Month("สอง"), Month("เดิม"), "หนึ่ง", 0, 1},
      {"three-way: a damaged base decides nothing", Month("เดิม"), Month("ใหม่"), Month("", 31, 200), "เดิม", 0, 1},
      // The first 130 bytes of a damaged slot are its text; against another text it is
      // never taken, nor given up, by itself.
      {"damaged in A against a text", Month(ab130, 31, 200), Month("sound"), {}, ab130.c_str(), 0, 1},
      {"damaged in B against an empty slot", Month(""), Month(ab130, 31, 255), {}, "", 0, 1},
      {"damaged in A, the same text sound in B", Month(ab130, 31, 131), Month(ab130), {}, ab130.c_str(), 0, 0},
  };
  // With a base, the side that still equals it gives way. A เดิม, B ใหม่ and base เดิม take B's
  // text and count one slot from B; with A and B exchanged the result is the same text, but
  // nothing comes from B. Clearing a slot is a change too, so an empty B against an unchanged A
  // empties the slot and counts as one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tool::Result<tool::MergePlan> plan =
        tool::PlanMerge(c.a, c.b, c.base ? std::optional<std::span<const std::uint8_t>>(*c.base) : std::nullopt);
    ASSERT_TRUE(plan.ok()) << plan.message();
    EXPECT_EQ(Slot1(plan.value().bytes), c.merged);
    EXPECT_LE(plan.value().bytes[0], 130) << "a damaged length byte is mended";
    EXPECT_EQ(plan.value().fromB, c.fromB);
    EXPECT_EQ(static_cast<int>(plan.value().conflicts.size()), c.conflicts);
  }
}

// Two copies can be merged only if they have the same number of days, and the base must match them
// as well. The last pair is identical but one byte short, 40609 where 31 days need 40610, and is
// refused although the two do not differ at all.
TEST(MergePlan, RefusesCopiesThatAreNotOneMonth) {
  EXPECT_FALSE(tool::PlanMerge(Month("a", 31), Month("a", 30), std::nullopt).ok());
  EXPECT_FALSE(tool::PlanMerge(Month("a", 30), Month("a", 30), Month("a", 31)).ok());
  std::vector<std::uint8_t> cut = Month("a");
  cut.pop_back();
  EXPECT_FALSE(tool::PlanMerge(cut, cut, std::nullopt).ok());
}

TEST(MergePlan, JoinsBothOnlyWhenTheyFitTheSlotAndThePage) {
  auto conflict = [](std::string_view a, std::string_view b) {
    return tool::MergeConflict{1, 1, {Code(a), false}, {Code(b), false}};
  };
  // 68 cells is the day page's width: 30 + " / " + 35.
  EXPECT_EQ(tool::Joined(conflict(std::string(30, 'a'), std::string(35, 'b'))).value().size(), 68u);
  // One more letter makes 30 + 3 + 36 = 69 cells, so there is no joined text, although 69 bytes
  // would fit the slot easily.
  EXPECT_FALSE(tool::Joined(conflict(std::string(30, 'a'), std::string(36, 'b'))));
  // Marks take no cell but a byte each: 130 bytes is the limit even within the width.
  std::string marked;
  for (int i = 0; i < 21; ++i) marked += "กี่";  // 63 bytes in 21 cells
  // Here the bytes decide: 63 + 3 + 64 = 130, in only 21 + 3 + 22 = 46 cells. One letter more
  // makes 131 bytes and is refused.
  EXPECT_EQ(tool::Joined(conflict(marked, marked + "ก")).value().size(), 130u);
  EXPECT_FALSE(tool::Joined(conflict(marked, marked + "กก")));
  // A side without text has nothing to join, so no separator is ever written beside an empty half.
  EXPECT_FALSE(tool::Joined(conflict("", "b")));
}

TEST(ConflictCopies, TheNamesOfEachServiceAreKnownAndOrdinaryNamesAreNot) {
  // The refused names each spoil one part of a conflict name: the suffix itself, the extension,
  // the month, the year, the stamp or the words in parentheses. For an accepted name the answer is
  // the month's plain name in capitals, however the copy was written.
  struct Case {
    const char* name;
    const char* month;  // nullptr: no conflict copy
  } cases[] = {
      {"JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA", "JAN2026.DTA"},
      {"jan2026.sync-conflict-20260105-120000-abcdefg.dta", "JAN2026.DTA"},
      {"JAN2026 (conflicted copy 2026-01-05 120000).DTA", "JAN2026.DTA"},
      {"FEB2024 (Laptop's conflicted copy 2024-02-05).DTA", "FEB2024.DTA"},
      {"MAR2025 (1).DTA", "MAR2025.DTA"},
      {"JAN2026.DTA", nullptr},
      {"JAN2026 (1).txt", nullptr},
      {"XYZ2026 (1).DTA", nullptr},
      {"JAN0999 (1).DTA", nullptr},
      {"JAN2026.sync-conflict-2026-ABCDEFG.DTA", nullptr},
      {"notes (conflicted copy 2026-01-05 120000).DTA", nullptr},
      {"JAN2026 (draft).DTA", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<tool::ConflictCopy> copy = tool::ConflictCopyOf(c.name);
    ASSERT_EQ(copy.has_value(), c.month != nullptr);
    if (copy) {
      EXPECT_EQ(copy->month, c.month);
    }
  }
}

class TwoMachinesTest : public testing_support::ToolFolderTest {
 protected:
  // Runs a shell command in dir_ with the tool as $T, its stdout kept as Out().
  int Sh(const std::string& command) {
    // The parentheses send the output of the whole command to .stdout, also when it is a pipe or
    // has several steps. The returned status is that of the last step, so in a pipe into $T it is
    // the tool's own.
    return Shell("T=" + std::string(LOGBOOK_BINARY_DIR) + "/logbook-tool && (" + command + ") >.stdout");
  }
};

// The statuses follow diff(1): 0 for the same, 1 for a difference, 2 for trouble. A script can
// therefore tell months that differ from a comparison that never took place.
TEST_F(TwoMachinesTest, DiffTellsSameDifferentAndTroubleByItsExitStatus) {
  Write("a/JAN2026.DTA", Month("เช้า"));
  Write("b/JAN2026.DTA", Month("บ่าย"));
  Write("b/FEB2026.DTA", Month("", 28));
  EXPECT_EQ(Run("diff a/JAN2026.DTA a/JAN2026.DTA"), 0) << Err();
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Run("diff a/JAN2026.DTA b/JAN2026.DTA"), 1) << Err();
  EXPECT_EQ(Out(), "JAN2026.DTA day 1 (2026-01-01), 06.00-07.59\n< เช้า\n> บ่าย\n");
  // Comparing folders pairs the months by name and writes one JSON object a line. A month found on
  // one side alone gets a single line naming that side, not a line for each of its entries.
  EXPECT_EQ(Run("diff a b --format json"), 1) << Err();
  EXPECT_EQ(
      Out(),
      "{\"file\":\"JAN2026.DTA\",\"date\":\"2026-01-01\",\"day\":1,\"slot\":1,\"from\":\"06.00\",\"to\":\"07.59\","
      "\"a\":\"เช้า\",\"b\":\"บ่าย\",\"a_damaged\":false,\"b_damaged\":false}\n"
      "{\"file\":\"FEB2026.DTA\",\"only_in\":\"b\"}\n");
  EXPECT_EQ(Run("diff a/JAN2026.DTA missing.DTA"), 2);
  EXPECT_EQ(Run("diff a"), 2);
  // An archive against the folder: what a restore would change.
  ASSERT_EQ(Run("backup b --to b.lbk"), 0) << Err();
  EXPECT_EQ(Run("diff b.lbk b"), 0) << Out() << Err();
  EXPECT_EQ(Run("diff b.lbk a/JAN2026.DTA"), 1) << Err();
  // The first 100 bytes of an archive are not an archive, and this must end as trouble (2), not as
  // a difference (1).
  Write("bad.lbk", Read("b.lbk").substr(0, 100));
  EXPECT_EQ(Run("diff bad.lbk b"), 2);
  // An encrypted one opens with its passphrase, and a wrong one is trouble.
  Write("pass", "sesame\n");
  Write("wrong", "open\n");
  // The passphrase is read from descriptor 3, which the shell opens on the file, so it does not
  // appear among the tool's arguments.
  ASSERT_EQ(Run("backup b --to sealed.lbk --encrypt --passphrase-fd 3 3<pass"), 0) << Err();
  EXPECT_EQ(Run("diff sealed.lbk b --passphrase-fd 3 3<pass"), 0) << Out() << Err();
  EXPECT_EQ(Run("diff sealed.lbk a --passphrase-fd 3 3<pass"), 1) << Err();
  EXPECT_EQ(Run("diff sealed.lbk b --passphrase-fd 3 3<wrong"), 2);
}

TEST_F(TwoMachinesTest, MergeWritesNothingWhileConflictsStandUnlessTheyAreSettled) {
  std::vector<std::uint8_t> a = Month("เช้า"), b = Month("บ่าย");
  // Slot 2 has text in B alone, so it can be settled without asking. It shows below that one open
  // conflict in slot 1 holds back the whole month, including what was already decided.
  b[kEntry] = 5;  // day 1, slot 2 only in B
  std::copy_n("hello", 5, b.begin() + kEntry + 1);
  Write("JAN2026.DTA", a);
  Write("copy.DTA", b);
  EXPECT_EQ(Run("merge JAN2026.DTA copy.DTA --in-place"), 1);
  EXPECT_NE(Out().find("conflict: JAN2026.DTA day 1 (2026-01-01), 06.00-07.59\n  a: เช้า\n  b: บ่าย"), std::string::npos)
      << Out();
  EXPECT_EQ(Bytes("JAN2026.DTA"), a);
  // The output may be the first copy itself. Preferring B settles slot 1, and slot 2 arrives with
  // it, as the length byte 5 shows.
  EXPECT_EQ(Run("merge JAN2026.DTA copy.DTA --into JAN2026.DTA --prefer b"), 0) << Err();
  EXPECT_EQ(Slot1(Bytes("JAN2026.DTA")), "บ่าย");
  EXPECT_EQ(Bytes("JAN2026.DTA")[kEntry], 5);
  // The output is the month, or a new file: never another month it would overwrite.
  Write("other.DTA", a);
  EXPECT_EQ(Run("merge JAN2026.DTA copy.DTA --into other.DTA --prefer a"), 1);
  EXPECT_EQ(Bytes("other.DTA"), a);
  // Without --in-place or --into the tool has nowhere to write, which is a usage error (2), while
  // the refusals around it end with 1.
  EXPECT_EQ(Run("merge JAN2026.DTA copy.DTA"), 2);
  Write("short.DTA", Month("x", 30));
  EXPECT_EQ(Run("merge JAN2026.DTA short.DTA --into new.DTA"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "new.DTA"));
}

TEST_F(TwoMachinesTest, ABaseFromAnArchiveMakesTheMergeThreeWay) {
  Write("then/JAN2026.DTA", Month("เดิม"));
  ASSERT_EQ(Run("backup then --to then.lbk"), 0) << Err();
  Write("JAN2026.DTA", Month("เดิม"));
  Write("copy.DTA", Month("ใหม่"));
  // Without a base the two texts are a conflict and nothing is written, so the next command starts
  // from the same two files. There the archive shows that JAN2026.DTA never changed, and the
  // copy's text wins.
  EXPECT_EQ(Run("merge JAN2026.DTA copy.DTA --in-place"), 1);
  EXPECT_EQ(Run("merge JAN2026.DTA copy.DTA --in-place --base then.lbk"), 0) << Err();
  EXPECT_EQ(Slot1(Bytes("JAN2026.DTA")), "ใหม่");
  EXPECT_EQ(Run("merge FEB2026.DTA copy.DTA --into x.DTA --base then.lbk"), 1);
}

TEST_F(TwoMachinesTest, InteractiveMergeAsksEachConflictOnTheTerminal) {
  Write("JAN2026.DTA", Month("เช้า"));
  Write("copy.DTA", Month("บ่าย"));
  // A wrong answer is asked again; j joins the two.
  EXPECT_EQ(Sh("printf 'x\\nj\\n' | $T merge JAN2026.DTA copy.DTA --in-place --interactive"), 0) << Err();
  // Piped input is not echoed, so what the tool prints after the wrong answer follows the first
  // question on the same line. The a, b at the end of the expected text is the start of that.
  EXPECT_NE(Out().find("  a: เช้า\n  b: บ่าย\na, b, j (เช้า / บ่าย), s (skip: a stays) or q (quit, write nothing)? a, b"),
            std::string::npos)
      << Out();
  EXPECT_EQ(Slot1(Bytes("JAN2026.DTA")), "เช้า / บ่าย");
  Write("JAN2026.DTA", Month("เช้า"));
  for (const char* quit : {"q\\n", ""}) {  // q, or the end of the input
    EXPECT_EQ(Sh(std::string("printf '") + quit + "' | $T merge JAN2026.DTA copy.DTA --in-place --interactive"), 1);
    EXPECT_EQ(Slot1(Bytes("JAN2026.DTA")), "เช้า");
  }
  // On a real terminal, too.
  const std::string script =
      "import os, pty, sys\n"
      "pid, fd = pty.fork()\n"
      "if pid == 0:\n"
      "    os.execv(sys.argv[1], sys.argv[1:])\n"
      "seen = b''\n"
      "while b'quit, write nothing)? ' not in seen:\n"
      "    seen += os.read(fd, 4096)\n"
      "os.write(fd, b'b\\n')\n"
      "try:\n"
      "    while os.read(fd, 4096): pass\n"
      "except OSError: pass\n"
      "sys.exit(os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1]))\n";
  Write("on_a_terminal.py", script);
  // The time limit turns a question that never appears into a failure, where the test would
  // otherwise wait for ever.
  EXPECT_EQ(Sh("timeout 20 python3 on_a_terminal.py $T merge JAN2026.DTA copy.DTA --in-place --interactive"), 0)
      << Err();
  EXPECT_EQ(Slot1(Bytes("JAN2026.DTA")), "บ่าย");
}

TEST_F(TwoMachinesTest, AMergeKilledHalfWayLeavesTheMonthAsItWas) {
  const std::vector<std::uint8_t> a = Month(""), b = Month("บ่าย");
  Write("JAN2026.DTA", a);
  Write("copy.DTA", b);
  // The preloaded library kills the tool while it writes to a file whose name holds this text.
  // That is the temporary file beside the month, not the month itself, so the old month is still
  // whole at that moment.
  const std::string faults = "LD_PRELOAD=" + std::string(LOGBOOK_BINARY_DIR) +
                             "/liblogbook_io_faults.so LOGBOOK_TEST_KILL_IN_WRITE=.JAN2026.DTA.run-";
  // AddressSanitizer refuses to start when another library is loaded before it, hence the option.
  // The echo makes the shell itself end with 0 and puts the tool's status into the output, where
  // 137 is 128 + 9, SIGKILL.
  EXPECT_EQ(
      Sh("ASAN_OPTIONS=verify_asan_link_order=0 " + faults + " $T merge JAN2026.DTA copy.DTA --in-place; echo $?"), 0);
  EXPECT_EQ(Out(), "137\n");  // killed
  EXPECT_EQ(Bytes("JAN2026.DTA"), a);
  // The next merge clears what the killed one left and writes the month whole.
  EXPECT_EQ(Run("merge JAN2026.DTA copy.DTA --in-place"), 0) << Err();
  EXPECT_EQ(Bytes("JAN2026.DTA"), b);
  for (const auto& entry : fs::directory_iterator(dir_))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".JAN2026")) << entry.path();
}

TEST_F(TwoMachinesTest, ConflictCopiesAreNamedThenMergedAndPutAside) {
  Write("LogBook/JAN2026.DTA", Month("เช้า"));
  // This copy has no text, so January merges without a conflict, while February's two texts below
  // cannot be settled alone. One run thus shows both outcomes.
  Write("LogBook/JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA", Month(""));
  Write("LogBook/FEB2026 (conflicted copy 2026-02-05 120000).DTA", Month("บ่าย", 28));
  Write("LogBook/FEB2026.DTA", Month("เช้า", 28));
  Write("LogBook/notes (1).txt", "not a month");
  EXPECT_EQ(Run("check LogBook"), 1);
  EXPECT_NE(Out().find("LogBook/JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA: a conflict copy (Syncthing) of "
                       "JAN2026.DTA"),
            std::string::npos)
      << Out();
  EXPECT_NE(Out().find("(Nextcloud) of FEB2026.DTA"), std::string::npos) << Out();
  EXPECT_EQ(Out().find("notes"), std::string::npos);

  // February's copy conflicts: it stays where it is, January's is put aside.
  EXPECT_EQ(Run("merge --conflicts LogBook"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "LogBook/JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA"));
  EXPECT_TRUE(fs::exists(dir_ / "LogBook/backups/conflicts/JAN2026.sync-conflict-20260105-120000-ABCDEFG.DTA"));
  EXPECT_TRUE(fs::exists(dir_ / "LogBook/FEB2026 (conflicted copy 2026-02-05 120000).DTA"));
  EXPECT_EQ(Run("merge --conflicts LogBook --prefer b --backups elsewhere"), 0) << Err();
  EXPECT_EQ(Slot1(Bytes("LogBook/FEB2026.DTA")), "บ่าย");
  EXPECT_TRUE(fs::exists(dir_ / "elsewhere/conflicts/FEB2026 (conflicted copy 2026-02-05 120000).DTA"));
  // The copies put aside no longer count, although one of them lies in a folder below LogBook.
  EXPECT_EQ(Run("check LogBook"), 0) << Out();
}

TEST_F(TwoMachinesTest, ConflictCopiesTakeTheLastArchiveBeforeBothSidesChangedAsTheirBase) {
  Write("LogBook/JAN2026.DTA", Month("เดิม"));
  fs::create_directories(dir_ / "LogBook/backups");
  ASSERT_EQ(Run("backup LogBook --to LogBook/backups/logbook-desk-2026-01-04.lbk"), 0) << Err();
  // An archive made later, holding one side's change already, must not be the base.
  Write("later/JAN2026.DTA", Month("ใหม่"));
  ASSERT_EQ(Run("backup later --to LogBook/backups/logbook-lap-2026-01-06.lbk"), 0) << Err();
  Write("LogBook/JAN2026 (1).DTA", Month("ใหม่"));
  // The file times decide which archive is the base: this one is 48 hours old, the month 24, and
  // the copy and the other archive are new. Only this archive is older than both sides.
  fs::last_write_time(dir_ / "LogBook/backups/logbook-desk-2026-01-04.lbk",
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  fs::last_write_time(dir_ / "LogBook/JAN2026.DTA", fs::file_time_type::clock::now() - std::chrono::hours(24));
  EXPECT_EQ(Run("merge --conflicts LogBook"), 0) << Out() << Err();
  EXPECT_NE(Out().find("three-way with LogBook/backups/logbook-desk-2026-01-04.lbk"), std::string::npos) << Out();
  // With the later archive as base, the copy would look unchanged and the month's เดิม would stay.
  // This result therefore depends on the right choice of base.
  EXPECT_EQ(Slot1(Bytes("LogBook/JAN2026.DTA")), "ใหม่");
}

TEST_F(TwoMachinesTest, RestoreTakesOneMonthOrOneDay) {
  std::vector<std::uint8_t> jan = Month("เก่า");
  jan[kRecord] = 2;  // day 2, slot 1
  jan[kRecord + 1] = 'o';
  jan[kRecord + 2] = 'k';
  Write("then/JAN2026.DTA", jan);
  Write("then/FEB2026.DTA", Month("feb", 28));
  ASSERT_EQ(Run("backup then --to then.lbk"), 0) << Err();

  Write("now/JAN2026.DTA", Month("ใหม่"));
  // The month may be typed in small letters, and only that month is taken: January in the folder
  // keeps its own text although the archive holds another.
  EXPECT_EQ(Run("restore then.lbk --into now --month feb2026"), 0) << Err();
  EXPECT_EQ(Slot1(Bytes("now/FEB2026.DTA")), "feb");
  EXPECT_EQ(Slot1(Bytes("now/JAN2026.DTA")), "ใหม่");
  EXPECT_EQ(Run("restore then.lbk --into now --month MAR2026"), 1);

  // Day 2 is empty on disk and takes the archive's; day 1 holds another text.
  EXPECT_EQ(Run("restore then.lbk --into now --month JAN2026 --day 2"), 0) << Err();
  EXPECT_EQ(Bytes("now/JAN2026.DTA")[kRecord], 2);
  // A day with a different text is refused, and both texts are shown so the user can choose. The
  // file stays as it was until --overwrite is given.
  EXPECT_EQ(Run("restore then.lbk --into now --month JAN2026 --day 1"), 1);
  EXPECT_NE(Out().find("now: ใหม่\n  archive: เก่า"), std::string::npos) << Out();
  EXPECT_EQ(Slot1(Bytes("now/JAN2026.DTA")), "ใหม่");
  EXPECT_EQ(Run("restore then.lbk --into now --month JAN2026 --day 1 --overwrite"), 0) << Err();
  EXPECT_EQ(Slot1(Bytes("now/JAN2026.DTA")), "เก่า");
  // A day no month can have, and a day without a month, are usage errors (2). A month the archive
  // does not hold is a failure (1).
  EXPECT_EQ(Run("restore then.lbk --into now --month JAN2026 --day 32"), 2);
  EXPECT_EQ(Run("restore then.lbk --into now --day 1"), 2);
}

}  // namespace
