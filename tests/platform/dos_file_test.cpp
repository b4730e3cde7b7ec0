/*
 * Runs the DOS-style file layer on real files in a temporary directory and checks record
 * positions, name matching, error codes and critical errors. A checked call throws RunTimeError,
 * while an unchecked one leaves its code in a pending status that IoResult hands out once and
 * clears. That status is shared between files, so a test has to take it out before the next
 * operation can run. Faults come from the rules of the machine in scope, and a recording handler
 * notes the critical errors they raise. The later tests cover the printer, renaming, links, locks
 * and quiet reads.
 */
#include "platform/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/machine.h"
#include "platform/printing/printing.h"
#include "platform/dos_test_support.h"

namespace {

using platform::DosFile;
using platform::FileAccess;
using platform::FileOp;
using platform::Io;
using platform::IoResult;
using platform::RunTimeError;

using DosFileTest = dos_test::InTempDirectory;

std::vector<std::uint8_t> Record(std::size_t size, std::uint8_t fill) { return std::vector<std::uint8_t>(size, fill); }

// A view of the caller's characters, not a copy, so the text must outlive the use of the span; the
// string literals passed here do. A literal turned into a string_view ends at its first zero byte.
std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The code of the RunTimeError a checked call throws, or nothing when it does not.
template <typename F>
std::optional<int> ThrownCode(F&& call, std::string* name = nullptr) {
  // The name is written only when the call throws RunTimeError; otherwise the caller's string
  // stays as it was. Any other exception passes through and fails the test.
  try {
    call();
  } catch (const RunTimeError& error) {
    if (name) *name = error.file_name();
    return error.code();
  }
  return std::nullopt;
}

TEST_F(DosFileTest, RecordsGoBackAndForthAtTheirPlaces) {
  DosFile file;
  file.Assign("JAN1995.DTA");
  file.Rewrite(1310);
  // Each record is filled with its day number, so a record that lands in the wrong place shows up
  // in the comparison.
  for (std::uint8_t day = 1; day <= 3; ++day) file.Write(Record(1310, day), 1);
  EXPECT_EQ(file.FileSize(), 3);
  // Positions count records from 0: Seek(1) goes to the second record, the write replaces it and
  // leaves the position at 2, and the file still has three records.
  file.Seek(1);
  file.Write(Record(1310, 0xEE), 1);
  EXPECT_EQ(file.FilePos(), 2);
  file.Close();

  file.Reset(1310, FileAccess::ReadOnly);
  std::vector<std::uint8_t> buffer(2 * 1310);
  file.Seek(1);
  EXPECT_EQ(file.Read(buffer, 2), 2u);
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 1310), Record(1310, 0xEE));
  // The record after the replaced one must still hold 3, which shows that the write in the middle
  // touched nothing beyond its own 1310 bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin() + 1310, buffer.end()), Record(1310, 3));
  EXPECT_TRUE(file.Eof());
  file.Close();

  file.Reset(1, FileAccess::ReadOnly);  // byte units
  EXPECT_EQ(file.FileSize(), 3 * 1310);
  EXPECT_FALSE(file.Eof());
  file.Close();
}

TEST_F(DosFileTest, ReadingPastTheEndIs100AndKeepsWhatCame) {
  // 15 bytes in records of 10 make one whole record and a half one.
  MakeFile("HELP.VGA", std::string(10, 'a') + std::string(5, 'b'));
  DosFile file;
  file.Assign("HELP.VGA");
  file.Reset(10, FileAccess::ReadOnly);
  std::array<std::uint8_t, 10> page{};
  EXPECT_EQ(file.Read(page, 1, Io::Unchecked), 1u);
  EXPECT_EQ(IoResult(), 0);
  // The filler shows which bytes the next read delivers. Five bytes are left, so the page becomes
  // bbbbb followed by the old zzzzz, the count of whole records is 0 and the status is 100.
  page.fill('z');
  EXPECT_EQ(file.Read(page, 1, Io::Unchecked), 0u);
  EXPECT_EQ(IoResult(), 100);
  EXPECT_EQ(std::string(page.begin(), page.end()), "bbbbbzzzzz");

  // Back to byte 10, the start of the half record, so that the checked read meets the same
  // shortage and throws.
  file.Seek(1);
  EXPECT_EQ(ThrownCode([&] { file.Read(page, 1); }), 100);
}

TEST_F(DosFileTest, CheckedFailureNamesTheFileInTheReport) {
  DosFile file;
  file.Assign("TITLE6.FIG");
  std::string name;
  EXPECT_EQ(ThrownCode([&] { file.Reset(1, FileAccess::ReadOnly); }, &name), 2);
  EXPECT_EQ(name, "TITLE6.FIG");
  EXPECT_EQ(platform::FormatRunTimeReport(RunTimeError(2, "TITLE6.FIG")),
            "Runtime error 2: file not found (TITLE6.FIG)");
  EXPECT_EQ(platform::FormatRunTimeReport(RunTimeError(101, "JAN1995.DTA")),
            "Runtime error 101: disk full (JAN1995.DTA)");
}

TEST_F(DosFileTest, PendingStatusIsTakenOutOnceAndStopsLaterOperations) {
  DosFile missing;
  missing.Assign("JAN1995.DTA");
  // The status is deliberately not taken out here: the 2 has to be still waiting when the next
  // file is used.
  missing.Reset(1310, FileAccess::ReadWrite, Io::Unchecked);

  DosFile test;
  test.Assign("DUMMY.FIL");
  test.RewriteText(Io::Unchecked);  // does nothing while the old failure waits
  EXPECT_FALSE(std::filesystem::exists("DUMMY.FIL"));
  EXPECT_FALSE(test.IsOpen());
  // The 2 belongs to the missing month, not to DUMMY.FIL, although it is DUMMY.FIL's call that
  // throws.
  EXPECT_EQ(ThrownCode([&] { test.RewriteText(); }), 2);  // a checked one reports it

  missing.Reset(1310, FileAccess::ReadWrite, Io::Unchecked);
  EXPECT_EQ(IoResult(), 2);
  // The first call emptied the status, which is also what lets the next RewriteText do its work.
  EXPECT_EQ(IoResult(), 0);
  test.RewriteText(Io::Unchecked);
  EXPECT_EQ(IoResult(), 0);
  test.Close(Io::Unchecked);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_EQ(Contents("DUMMY.FIL"), "");
}

TEST_F(DosFileTest, OperationsOnAClosedFileAre103) {
  DosFile file;
  // Assign only gives the variable a name; without a Reset or Rewrite the file counts as closed.
  file.Assign("JAN1995.DTA");
  std::array<std::uint8_t, 4> buffer{};
  EXPECT_EQ(ThrownCode([&] { file.Read(buffer, 1); }), 103);
  EXPECT_EQ(ThrownCode([&] { file.Close(); }), 103);
  file.Seek(3, Io::Unchecked);
  EXPECT_EQ(IoResult(), 103);
}

TEST_F(DosFileTest, NamesAreMatchedWithoutCaseAndNewOnesKeepTheirSpelling) {
  MakeFile("JAN1995.DTA", "old!");
  DosFile file;
  file.Assign("jan1995.dta");
  file.Reset(4);
  std::array<std::uint8_t, 4> buffer{};
  file.Read(buffer, 1);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "old!");
  file.Close();

  file.Rewrite(1);  // replaces the file that is there, not a second spelling of it
  file.Write(Bytes("new"), 3);
  file.Close();
  file.Assign("Feb1995.dta");
  file.Rewrite(1);
  file.Close();
  // The replaced month keeps its capitals although it was assigned in small letters, and the new
  // file gets exactly the spelling it was assigned.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Feb1995.dta", "JAN1995.DTA"}));
  EXPECT_EQ(Contents("JAN1995.DTA"), "new");
}

TEST_F(DosFileTest, NamesThatLeaveTheDirectoryAreRefused) {
  // The directory has to exist, so that "SUB/X.DTA" is refused for its form and not because the
  // path leads nowhere.
  std::filesystem::create_directory("SUB");
  struct Case {
    const char* name;
    int code;
  };
  for (const Case& c :
       {Case{"../ESCAPE.DTA", 3}, Case{"SUB/X.DTA", 3}, Case{"C:\\X.DTA", 3}, Case{"..", 3}, Case{"", 2}}) {
    SCOPED_TRACE(c.name);
    DosFile file;
    file.Assign(c.name);
    EXPECT_EQ(ThrownCode([&] { file.Rewrite(1); }), c.code);
    EXPECT_EQ(ThrownCode([&] { file.Reset(1); }), c.code);
  }
  // The error code alone would not show that nothing was created, so both places the names point
  // to are looked at.
  EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "ESCAPE.DTA"));
  EXPECT_TRUE(std::filesystem::is_empty("SUB"));
}

TEST_F(DosFileTest, ADirectoryOrAReadOnlyFileIsNoMonthFile) {
  // The spelling differs from the assigned name, so the directory is found by the match without
  // case. Opening it reports 2, as if no file were there, but creating a file reports 5 because
  // the name is taken.
  std::filesystem::create_directory("jan1995.dta");
  DosFile file;
  file.Assign("JAN1995.DTA");
  for (FileAccess access : {FileAccess::ReadOnly, FileAccess::ReadWrite}) {
    file.Reset(1310, access, Io::Unchecked);
    EXPECT_EQ(IoResult(), 2);
  }
  EXPECT_EQ(ThrownCode([&] { file.Rewrite(1310); }), 5);

  MakeFile("FEB1995.DTA", "");
  std::filesystem::permissions("FEB1995.DTA", std::filesystem::perms::owner_read);
  file.Assign("FEB1995.DTA");
  if (geteuid() != 0) {  // root opens it anyway
    file.Reset(1310, FileAccess::ReadWrite, Io::Unchecked);
    EXPECT_EQ(IoResult(), 5);
  }
  // Opening for reading is allowed; the write then fails with 5. This stands outside the check for
  // root, so the refusal has to come from the ReadOnly access and not from the file's permissions.
  file.Reset(1310, FileAccess::ReadOnly);
  EXPECT_EQ(ThrownCode([&] { file.Write(Record(1310, 0), 1); }), 5);
}

// What the critical error handler was told. The -1 means the handler never ran, which keeps that
// case apart from a status of 0 seen during the call.
struct Recorded {
  int calls = 0;
  std::uint8_t info = 0, drive = 0, code = 0;
  int pendingDuringCall = -1;
};

// The handler captures nothing and reaches its record through this pointer, so the Recorded it
// points to must stay alive for as long as a critical error can still be raised.
Recorded* Recording = nullptr;

void RecordCriticalErrors(Recorded& into) {
  Recording = &into;
  platform::SetCriticalErrorHandler([](std::uint8_t info, std::uint8_t drive, std::uint8_t code) {
    ++Recording->calls;
    Recording->info = info;
    Recording->drive = drive;
    Recording->code = code;
    // IoResult also clears the status. Were the failure already set at this point, it would be
    // swallowed here and the test's own IoResult would give 0.
    Recording->pendingDuringCall = IoResult();
  });
}

TEST_F(DosFileTest, InjectedFaultsFailAsTheSystemWouldAndRaiseCriticalErrors) {
  // code is the run-time error the program sees; critical is the code given to the handler, or
  // empty when the handler must not be called. A write failing with EIO gives 29 and 12, while
  // ENOSPC gives 101 and no call.
  struct Case {
    const char* label;
    FileOp op;
    int error;
    int code;
    std::optional<std::uint8_t> critical;
  };
  const Case cases[] = {
      {"write-protected create", FileOp::Create, EROFS, 5, 0},
      {"drive not ready on open", FileOp::Open, ENXIO, 15, 2},
      {"no medium on open", FileOp::Open, ENOMEDIUM, 15, 2},
      {"read fault", FileOp::Read, EIO, 30, 12},
      {"write fault", FileOp::Write, EIO, 29, 12},
      {"close fault", FileOp::Close, EIO, 29, 12},
      {"disk full", FileOp::Write, ENOSPC, 101, std::nullopt},
      {"directory full", FileOp::Create, ENOSPC, 5, std::nullopt},
      {"refused create", FileOp::Create, EACCES, 5, std::nullopt},
      {"vanished file", FileOp::Open, ENOENT, 2, std::nullopt},
      {"flush fault", FileOp::Flush, EIO, 29, 12},
      {"flush on a full disk", FileOp::Flush, ENOSPC, 101, std::nullopt},
      // A quota and the largest file size are a full disk too, not a write fault.
      {"over the quota", FileOp::Write, EDQUOT, 101, std::nullopt},
      {"file too large", FileOp::Write, EFBIG, 101, std::nullopt},
      {"flush over the quota", FileOp::Flush, EDQUOT, 101, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Made anew for each row: a Rewrite in an earlier row empties the file, and the read row needs
    // at least one byte to succeed the second time.
    MakeFile("DUMMY.FIL", "1234");
    // The rule spells the name in small letters and the file is assigned in capitals, so each row
    // also relies on fault names being matched without case.
    dos_test::MachineWith machine({{c.op, "dummy.fil", c.error, 1}});
    Recorded seen;
    RecordCriticalErrors(seen);
    DosFile file;
    file.Assign("DUMMY.FIL");
    std::array<std::uint8_t, 1> byte{};
    auto run = [&](Io io) {
      if (c.op == FileOp::Create) return file.Rewrite(1, io);
      if (c.op == FileOp::Open) return file.Reset(1, FileAccess::ReadWrite, io);
      // The other operations need an open file. This Reset is checked and has no fault of its own,
      // so only the operation under test can fail.
      file.Reset(1);
      if (c.op == FileOp::Read) file.Read(byte, 1, io);
      if (c.op == FileOp::Write) file.Write(byte, 1, io);
      if (c.op == FileOp::Close) file.Close(io);
      if (c.op == FileOp::Flush) file.Flush(io);
    };
    run(Io::Unchecked);
    EXPECT_EQ(IoResult(), c.code);
    EXPECT_EQ(seen.calls, c.critical ? 1 : 0);
    if (c.critical) {
      EXPECT_EQ(seen.code, *c.critical);
      // DOS counts drives from A as 0, so 2 is drive C.
      EXPECT_EQ(seen.drive, 2);
      // Bit 7 is clear for a disk and set for another device, as the printer test expects. Bit 0
      // tells writing from reading: creating, writing, closing and flushing count as writes,
      // opening and reading do not.
      EXPECT_EQ(seen.info & 0x80, 0);
      EXPECT_EQ(seen.info & 0x01, c.op == FileOp::Open || c.op == FileOp::Read ? 0 : 1);
      EXPECT_EQ(seen.pendingDuringCall, 0);  // the handler runs before the failure is out
    }
    // Depending on the row the file is open or closed by now. Closing a closed one leaves 103, so
    // the status is thrown away, and the second run starts with a closed file and nothing pending.
    file.Close(Io::Unchecked);
    IoResult();
    run(Io::Checked);  // the fault is used up
    EXPECT_EQ(IoResult(), 0);
  }
}

TEST_F(DosFileTest, AFaultLastsForItsCountAndOnlyForItsFile) {
  // Creating OTHER.FIL neither fails nor uses up the count of 2, so both failures are left for
  // dummy.fil and its third attempt succeeds.
  dos_test::MachineWith machine({{FileOp::Create, "DUMMY.FIL", EROFS, 2}});
  DosFile other;
  other.Assign("OTHER.FIL");
  other.Rewrite(1);
  DosFile test;
  test.Assign("dummy.fil");
  for (int attempt = 0; attempt < 2; ++attempt) {
    test.RewriteText(Io::Unchecked);
    EXPECT_EQ(IoResult(), 5);
  }
  test.RewriteText(Io::Unchecked);
  EXPECT_EQ(IoResult(), 0);
  EXPECT_TRUE(test.IsOpen());
}

TEST_F(DosFileTest, AFaultFromItsFirstOperationOnCountsEveryMatchingOperation) {
  // The 3rd and 4th reads fail, and the 2nd: the second rule counts the reads that the
  // first one lets through.
  dos_test::MachineWith machine({{FileOp::Read, "DUMMY.FIL", EIO, 2, 3}, {FileOp::Read, "dummy.fil", EACCES, 1, 2}});
  MakeFile("DUMMY.FIL", "123456");
  // Six bytes for six turns of the loop, so the reads of this file do not run into its end.
  MakeFile("OTHER.FIL", "123456");
  DosFile other;
  other.Assign("OTHER.FIL");
  other.Reset(1);
  DosFile file;
  file.Assign("DUMMY.FIL");
  file.Reset(1);
  std::array<std::uint8_t, 1> byte{};
  std::vector<int> statuses;
  for (int i = 0; i < 6; ++i) {
    other.Read(byte, 1, Io::Unchecked);  // another file's reads count for neither rule
    EXPECT_EQ(IoResult(), 0);
    file.Read(byte, 1, Io::Unchecked);
    statuses.push_back(IoResult());
  }
  // Read 1 passes both rules. Read 2 passes the first but is the second one the other rule counts,
  // so it fails with EACCES, code 5. Reads 3 and 4 fall to the first rule with EIO, code 30. After
  // that both rules are used up.
  EXPECT_EQ(statuses, (std::vector<int>{0, 5, 30, 30, 0, 0}));
}

TEST_F(DosFileTest, ThePrinterDeviceTakesTextAndReportsDeviceErrors) {
  {
    std::vector<std::uint8_t> printed;
    // Each delivery replaces the bytes kept before, so the comparison below holds only if the last
    // delivery carries the whole printout.
    platform::printing::SetPrintoutReceiver([&](std::vector<std::uint8_t> bytes) { printed = std::move(bytes); });
    DosFile lpt;
    // Small letters and the trailing colon still name the printer; the empty directory checked
    // below shows that no file of that name was made.
    lpt.Assign("lpt1:");
    lpt.RewriteText();
    platform::printing::BeginPrintout();
    lpt.WriteText(Bytes("\x0c"));
    platform::printing::EndPrintout();
    EXPECT_EQ(printed, std::vector<std::uint8_t>{0x0c});
    EXPECT_TRUE(Entries().empty());
  }

  // A printer that cannot take the bytes is a device critical error, then a write fault.
  struct Case {
    const char* label;
    platform::PrinterKind printer;
    std::vector<platform::FaultRule> faults;
    std::uint8_t code;
  };
  const Case cases[] = {
      {"out of paper", platform::PrinterKind::NoPaper, {}, 9},
      {"off line", platform::PrinterKind::Offline, {}, 2},
      {"a failed write", platform::PrinterKind::File, {{FileOp::Write, "LPT1", EIO, 1}}, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::Config config;
    // The target lies beside the temporary directory and takes its name from it, so it does not
    // turn up among the directory's entries and has to be removed separately at the end.
    config.printer = {c.printer, (dir_.parent_path() / (dir_.filename().string() + ".prn")).string()};
    config.faults = c.faults;
    platform::Machine machine(std::make_unique<testing_support::QuietBackend>(), config);
    platform::MachineScope scope(machine);
    Recorded seen;
    RecordCriticalErrors(seen);
    DosFile lpt;
    lpt.Assign("LPT1");
    // Checked on purpose: opening the printer succeeds even when it is off line or out of paper,
    // and the trouble shows only when bytes are sent.
    lpt.RewriteText();
    lpt.WriteText(Bytes("x"), Io::Unchecked);
    // The status is 29 in each row; only the code given to the handler tells the causes apart.
    EXPECT_EQ(IoResult(), 29);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.info & 0x80, 0x80);
    EXPECT_EQ(seen.code, c.code);
  }
  std::filesystem::remove(dir_.parent_path() / (dir_.filename().string() + ".prn"));
}

TEST_F(DosFileTest, RenameGivesANameOnlyWhenItIsFreeAndEraseRemoves) {
  MakeFile("NEWMONTH.TMP", "complete");
  MakeFile("feb1995.dta", "other");
  // The file there is spelled feb1995.dta, so this shows that the new name is compared without
  // case as well and an existing file is not replaced.
  EXPECT_EQ(ThrownCode([] { platform::Rename("NEWMONTH.TMP", "FEB1995.DTA"); }), 5);
  platform::Rename("newmonth.tmp", "JAN1995.DTA");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"JAN1995.DTA", "feb1995.dta"}));
  EXPECT_EQ(Contents("JAN1995.DTA"), "complete");
  EXPECT_EQ(ThrownCode([] { platform::Rename("GONE.TMP", "X.DTA"); }), 2);

  platform::Erase("FEB1995.DTA");
  EXPECT_EQ(Entries(), std::vector<std::string>{"JAN1995.DTA"});
  platform::Erase("FEB1995.DTA", Io::Unchecked);
  EXPECT_EQ(IoResult(), 2);
}

TEST_F(DosFileTest, TheDirectoryIsFlushedAfterARenameAndAFailedFlushIsAWriteFault) {
  MakeFile("NEWMONTH.TMP", "complete");
  platform::Rename("NEWMONTH.TMP", "JAN1995.DTA");
  platform::FlushDirectory("JAN1995.DTA");
  EXPECT_EQ(IoResult(), 0);
  // The rule names the month, not the directory: a directory flush is matched against the file
  // name passed to FlushDirectory.
  dos_test::MachineWith machine({{FileOp::Flush, "jan1995.dta", EIO, 1}});
  Recorded seen;
  RecordCriticalErrors(seen);
  std::string name;
  EXPECT_EQ(ThrownCode([] { platform::FlushDirectory("JAN1995.DTA"); }, &name), 29);
  EXPECT_EQ(name, "JAN1995.DTA");
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.code, 12);
}

// What a name of the directory can stand for when a file of that name is created.
enum class Planted { SymlinkInside, SymlinkOutside, DanglingSymlink, HardLink };

TEST_F(DosFileTest, CreatingAFileNeverWritesThroughALink) {
  // Kept beside the temporary directory, so that a write could reach it only by following a link.
  const std::string outside = (dir_.parent_path() / (dir_.filename().string() + "-letter.txt")).string();
  struct Case {
    const char* label;
    Planted planted;
  };
  const Case plants[] = {
      {"a symbolic link to a month of the directory", Planted::SymlinkInside},
      {"a symbolic link to a file outside it", Planted::SymlinkOutside},
      {"a symbolic link that leads nowhere", Planted::DanglingSymlink},
      {"a second hard link of a month", Planted::HardLink},
  };
  enum class How { Rewrite, RewriteText, CreateNew };
  const std::pair<const char*, How> hows[] = {
      {"Rewrite", How::Rewrite}, {"RewriteText", How::RewriteText}, {"CreateNew", How::CreateNew}};
  for (const auto& [howLabel, how] : hows) {
    for (const Case& c : plants) {
      SCOPED_TRACE(std::string(howLabel) + " over " + c.label);
      // 40610 bytes are 31 records of 1310, and any change to them would show in the comparison at
      // the end of the turn.
      MakeFile("JAN2026.DTA", std::string(40610, 'm'));
      MakeFile(outside, "Dear reader");
      switch (c.planted) {
        case Planted::SymlinkInside: std::filesystem::create_symlink("JAN2026.DTA", "dummy.fil"); break;
        case Planted::SymlinkOutside: std::filesystem::create_symlink(outside, "dummy.fil"); break;
        case Planted::DanglingSymlink: std::filesystem::create_symlink(outside + ".gone", "dummy.fil"); break;
        case Planted::HardLink: std::filesystem::create_hard_link("JAN2026.DTA", "dummy.fil"); break;
      }
      DosFile file;
      file.Assign("DUMMY.FIL");
      if (how == How::Rewrite) file.Rewrite(1310, Io::Unchecked);
      if (how == How::RewriteText) file.RewriteText(Io::Unchecked);
      if (how == How::CreateNew) file.CreateNew(1310, Io::Unchecked);
      // Kept in a variable because asking empties the status; a second IoResult would give 0.
      const int status = IoResult();
      if (how == How::CreateNew) {
        EXPECT_EQ(status, 5);  // the name is taken, whatever it leads to
        EXPECT_FALSE(file.IsOpen());
      } else {
        EXPECT_EQ(status, 0);
        // One byte goes out although Rewrite was given 1310 as its record size: WriteText writes
        // the text at its own length, and the file must end up holding just "x".
        file.WriteText(Bytes("x"));
        file.Close();
        // The name itself was replaced: a plain file of its own, in its own spelling.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status("dummy.fil")));
        // A count of 1 shows that the name no longer shares its data with the month, as it did in
        // the hard link case. Emptying the file in place would have emptied the month too.
        EXPECT_EQ(std::filesystem::hard_link_count("dummy.fil"), 1u);
        EXPECT_EQ(Contents("dummy.fil"), "x");
      }
      EXPECT_EQ(Contents("JAN2026.DTA"), std::string(40610, 'm'));
      EXPECT_EQ(Contents(outside), "Dear reader");
      // Creating a file through the dangling link would have made this one appear.
      EXPECT_FALSE(std::filesystem::exists(outside + ".gone"));
      // The name must be free again for the next turn, as creating a link over an existing name
      // throws.
      std::filesystem::remove("dummy.fil");
    }
  }
  std::filesystem::remove(outside);
}

TEST_F(DosFileTest, AMonthThatIsALinkToAMonthElsewhereIsReadAndWrittenThroughIt) {
  const std::filesystem::path elsewhere = dir_.parent_path() / (dir_.filename().string() + "-JAN2026.DTA");
  MakeFile(elsewhere.string(), std::string(2 * 1310, 'a'));
  std::filesystem::create_symlink(elsewhere, "JAN2026.DTA");
  DosFile file;
  file.Assign("JAN2026.DTA");
  // Reset opens what is already there and so follows the link, where Rewrite would put a new file
  // in its place. The second record changes in the file elsewhere, and the name stays a link.
  file.Reset(1310);
  file.Seek(1);
  file.Write(Record(1310, 'b'), 1);
  file.Close();
  EXPECT_EQ(Contents(elsewhere.string()), std::string(1310, 'a') + std::string(1310, 'b'));
  EXPECT_TRUE(std::filesystem::is_symlink("JAN2026.DTA"));
  std::filesystem::remove(elsewhere);
}

TEST_F(DosFileTest, CreateNewRefusesANameTakenInAnyCase) {
  MakeFile("jan2026.$$$", "the user's own");
  DosFile file;
  file.Assign("JAN2026.$$$");
  // Rewrite would replace the file that is there; CreateNew fails with 5 and leaves its contents
  // alone, even though the spelling differs.
  EXPECT_EQ(ThrownCode([&] { file.CreateNew(1310); }), 5);
  EXPECT_EQ(Contents("jan2026.$$$"), "the user's own");
  EXPECT_TRUE(platform::NameInUse("JAN2026.$$$"));
  EXPECT_FALSE(platform::NameInUse("JAN2026.$00"));
  file.Assign("JAN2026.$00");
  file.CreateNew(1310);
  file.Write(Record(1310, 0), 1);
  file.Close();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"JAN2026.$00", "jan2026.$$$"}));
}

TEST_F(DosFileTest, AFileLockKeepsOutEveryOtherWriterUntilItIsReleased) {
  using State = platform::FileLock::State;
  MakeFile("JAN2026.DTA", std::string(1310, 0));
  platform::FileLock first;
  EXPECT_EQ(first.Take("jan2026.dta"), State::Held);
  // Another holder, as logbook-tool or a second copy of the program would be: a lock
  // of its own on the same file, taken without waiting.
  platform::FileLock second;
  EXPECT_EQ(second.Take("JAN2026.DTA"), State::Busy);
  // An flock lock belongs to the open file description, so a second open competes with the first
  // even inside one process. That lets this test stand in for two programs.
  const int other = open("JAN2026.DTA", O_RDONLY);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  first.Release();
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  // Now the plain descriptor holds the lock, so the object has to respect one it did not take
  // itself. Closing that descriptor gives the lock up, and the next Take succeeds.
  EXPECT_EQ(second.Take("JAN2026.DTA"), State::Busy);
  close(other);
  EXPECT_EQ(second.Take("JAN2026.DTA"), State::Held);

  // Neither a missing file nor a directory counts as Busy: Unlocked says that no lock was taken,
  // not that someone else has one.
  EXPECT_EQ(first.Take("FEB2026.DTA"), State::Unlocked);  // nothing there to lock
  std::filesystem::create_directory("MAR2026.DTA");
  EXPECT_EQ(first.Take("MAR2026.DTA"), State::Unlocked);
}

TEST_F(DosFileTest, AFileLockFollowsANewFileRenamedOverTheName) {
  using State = platform::FileLock::State;
  MakeFile("JAN2026.DTA", "old");
  // A writer holds the old file while it renames its new copy over the name: the name
  // now leads to a file nobody holds, which is the one to lock.
  const int old = open("JAN2026.DTA", O_RDONLY);
  ASSERT_GE(old, 0);
  ASSERT_EQ(flock(old, LOCK_EX | LOCK_NB), 0);
  MakeFile("new.tmp", "new");
  std::filesystem::rename("new.tmp", "JAN2026.DTA");
  platform::FileLock lock;
  EXPECT_EQ(lock.Take("JAN2026.DTA"), State::Held);
  // A fresh open reaches the file now under the name. That flock fails on it shows that the lock
  // sits on the new file.
  const int now = open("JAN2026.DTA", O_RDONLY);
  EXPECT_NE(flock(now, LOCK_EX | LOCK_NB), 0);
  close(now);
  close(old);
}

}  // namespace

namespace {

// The calendar and the search read through this: it must leave the run-time's pending
// status exactly as it found it, and give nothing for what is not a plain, readable file.
TEST_F(DosFileTest, QuietReadLeavesThePendingStatusAndRefusesWhatIsNotAFile) {
  MakeFile("JAN2024.DTA", "0123456789");
  std::filesystem::create_directory("FEB2024.DTA");
  // The rule lasts for one read, so the first of the two MAR2024.DTA rows below gets nothing and
  // the second gets the contents. The order of those rows matters.
  dos_test::MachineWith machine({{FileOp::Read, "MAR2024.DTA", EIO, 1}});
  MakeFile("MAR2024.DTA", "abc");

  DosFile missing;
  missing.Assign("NONE.DTA");
  missing.Reset(1, FileAccess::ReadOnly, Io::Unchecked);  // leaves 2 pending
  // most limits the bytes returned: 4 of the 10 give "0123", while 100 gives the whole file
  // without an error for the shortage. A path and the printer's name give nothing, just as a
  // directory does.
  struct Case {
    const char* name;
    std::size_t most;
    std::optional<std::string> bytes;
  } cases[] = {
      {"jan2024.dta", 100, "0123456789"},  // any case, as DOS names go
      {"JAN2024.DTA", 4, "0123"},         {"FEB2024.DTA", 100, std::nullopt},     {"NONE.DTA", 100, std::nullopt},
      {"MAR2024.DTA", 100, std::nullopt},  // the injected read fault
      {"MAR2024.DTA", 100, "abc"},        {"..\\JAN2024.DTA", 100, std::nullopt}, {"LPT1", 100, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = platform::ReadFileQuietly(c.name, c.most);
    // Stops the test when only one side has bytes, because the expected value is dereferenced
    // next.
    ASSERT_EQ(read.has_value(), c.bytes.has_value());
    if (read) {
      EXPECT_EQ(std::string(read->begin(), read->end()), *c.bytes);
    }
  }
  // The 2 was waiting during the whole loop, so it neither blocked the reads nor was replaced by
  // the ones that failed.
  EXPECT_EQ(IoResult(), 2) << "the failure that was pending still is";
}

}  // namespace
