// logbook-tool backup, verify and restore, run as a person runs them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;

// Layout of the archive, as its reader documents it.
constexpr std::size_t kPlainHeader = 16, kEntry = 56, kChecksum = 32;
// A sealed chunk carries 64 KiB of data and 17 more bytes, 65553 in the file, so the first chunk
// ends at 88 + 65553 = 65641. The tamper cases below aim their cuts and flips by these sums.
constexpr std::size_t kSealedHeader = 88, kSealedChunk = 64 * 1024 + 17;
// 31 day records of 1310 bytes make 40610, the size verify is expected to print for January. Two
// such months come to 81220 bytes, past the 65536 that one sealed chunk holds.
constexpr std::size_t kMonthBytes = 31 * 1310;

// Repeatable noise from a linear congruential generator: the same seed gives the same bytes on
// every run, and another seed gives another file, so months that got swapped would show. The
// unsigned arithmetic wraps modulo 2^32 by design.
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> out(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x = x * 1103515245u + 12345u;
    // Bits 16 to 23 are taken because the low bits of such a generator repeat after very short
    // periods.
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return out;
}

class BackupTest : public testing_support::ToolFolderTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "diary");
    Write("pass", "correct horse\n");
    Write("wrong", "correct hors\n");
  }
  // Two full months, more than one 64 KiB chunk together, and a short odd file.
  void Diary() {
    Write("diary/JAN2026.DTA", Pattern(kMonthBytes, 1));
    Write("diary/MAR2026.DTA", Pattern(kMonthBytes, 2));
    Write("diary/FEB2024.DTA", Pattern(100, 3));
  }
  std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    if (fs::exists(dir_ / dir))
      for (const auto& entry : fs::directory_iterator(dir_ / dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Both strings begin with a space because they are glued to the end of a command. The 3<pass is
// for the shell, which opens the file as descriptor 3 before the tool starts.
const char kEncrypt[] = " --encrypt --passphrase-fd 3 3<pass";
const char kKey[] = " --passphrase-fd 3 3<pass";

// The round trip, plain and then encrypted. The text file and the older archive in a subfolder lie
// beside the months and must not travel with them: three months are counted and three names come
// back.
TEST_F(BackupTest, BackupVerifyRestoreGiveBackEveryMonthFile) {
  Diary();
  Write("diary/notes.txt", "not a month");
  Write("diary/backups/logbook-2026-01-01.lbk", "older");
  const std::vector<std::uint8_t> jan = Bytes("diary/JAN2026.DTA");
  for (bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    // Without this the second round would find the first round's months in place, and the
    // comparison below could pass even if the encrypted restore wrote nothing.
    fs::remove_all(dir_ / "back");
    ASSERT_EQ(Run(std::string("backup diary --to a.lbk") + (encrypted ? kEncrypt : "")), 0) << Err();
    ASSERT_EQ(Run(std::string("verify a.lbk") + (encrypted ? kKey : "")), 0) << Err();
    // The space after the number closes it, so a longer number beginning with 40610 does not
    // match.
    EXPECT_NE(Out().find("JAN2026.DTA 40610 "), std::string::npos) << Out();
    EXPECT_NE(Out().find("sound, 3 month files"), std::string::npos) << Out();
    ASSERT_EQ(Run(std::string("restore a.lbk --into back") + (encrypted ? kKey : "")), 0) << Err();
    EXPECT_EQ(Names("back"), (std::vector<std::string>{"FEB2024.DTA", "JAN2026.DTA", "MAR2026.DTA"}));
    for (const char* name : {"FEB2024.DTA", "JAN2026.DTA", "MAR2026.DTA"})
      EXPECT_EQ(Bytes(fs::path("back") / name), Bytes(fs::path("diary") / name)) << name;
    // The plain archive holds the months as they are; the encrypted one shows none of it.
    const std::vector<std::uint8_t> archive = Bytes("a.lbk");
    // The first 24 bytes of January are enough of a fingerprint: a chance match inside encrypted
    // data is practically impossible, while the plain archive has to contain them.
    const bool visible = std::search(archive.begin(), archive.end(), jan.begin(), jan.begin() + 24) != archive.end();
    EXPECT_EQ(visible, !encrypted);
  }
  // An empty folder makes an archive of nothing, which restores nothing.
  fs::create_directories(dir_ / "empty");
  ASSERT_EQ(Run("backup empty --to none.lbk"), 0) << Err();
  ASSERT_EQ(Run("restore none.lbk --into back2"), 0) << Err();
  EXPECT_TRUE(Names("back2").empty());
}

// Every damage is found by verify, and restore writes nothing at all, not even the folder.
TEST_F(BackupTest, TamperedArchivesAreReportedAndNothingIsWritten) {
  Diary();
  ASSERT_EQ(Run("backup diary --to plain.lbk"), 0) << Err();
  ASSERT_EQ(Run(std::string("backup diary --to sealed.lbk") + kEncrypt), 0) << Err();
  const std::vector<std::uint8_t> plain = Bytes("plain.lbk");
  const std::vector<std::uint8_t> sealed = Bytes("sealed.lbk");
  // 16 + 3 * 56 = 184, where the month data begins. With 81320 bytes of data and the 32-byte
  // checksum the plain archive must be 81536 bytes long; the assertion on that total keeps the
  // offsets in the table honest.
  const std::size_t data = kPlainHeader + 3 * kEntry;  // manifest sorted: FEB2024, JAN2026, MAR2026
  ASSERT_EQ(plain.size(), data + 100 + 2 * kMonthBytes + kChecksum);
  // There must be a second chunk, or the rows that expect "chunk 2" would have nothing to damage.
  ASSERT_GT(sealed.size(), kSealedHeader + kSealedChunk);

  // One way of spoiling an archive. The number in at is the new length for Truncate and the offset
  // of the changed byte for Flip; Append and WrongPassphrase do not look at it.
  struct Case {
    const char* what;
    bool encrypted;
    enum { Truncate, Flip, Append, WrongPassphrase } how;
    std::size_t at;
    const char* message;  // part of what verify says
  };
  const std::size_t p = plain.size(), s = sealed.size();
  // The message depends on how far reading gets. A plain archive cut inside its header or manifest
  // is "truncated", while one cut at data + 5000 has a whole manifest and fails by its checksum. A
  // sealed archive cut inside a chunk is blamed on that chunk, but one cut exactly between chunks
  // has no broken chunk to name and is "truncated".
  const Case cases[] = {
      {"plain: empty", false, Case::Truncate, 0, "not a log book backup"},
      {"plain: cut in the header", false, Case::Truncate, 10, "truncated"},
      {"plain: cut after the header", false, Case::Truncate, kPlainHeader, "truncated"},
      {"plain: cut in the manifest", false, Case::Truncate, kPlainHeader + kEntry + 3, "truncated"},
      {"plain: cut after the manifest", false, Case::Truncate, data, "truncated"},
      {"plain: cut in the data", false, Case::Truncate, data + 5000, "checksum"},
      {"plain: cut before the checksum", false, Case::Truncate, p - kChecksum, "checksum"},
      {"plain: cut in the checksum", false, Case::Truncate, p - 1, "checksum"},
      {"plain: magic", false, Case::Flip, 0, "not a log book backup"},
      {"plain: version", false, Case::Flip, 8, "version"},
      {"plain: reserved", false, Case::Flip, 11, "damaged"},
      {"plain: count", false, Case::Flip, 12, "checksum"},
      {"plain: a name", false, Case::Flip, kPlainHeader + kEntry + 2, "checksum"},
      {"plain: a size", false, Case::Flip, kPlainHeader + kEntry + 16, "checksum"},
      {"plain: a SHA-256", false, Case::Flip, kPlainHeader + kEntry + 24, "checksum"},
      {"plain: data of the first file", false, Case::Flip, data + 7, "checksum"},
      {"plain: data of the last file", false, Case::Flip, p - kChecksum - 1, "checksum"},
      {"plain: the checksum", false, Case::Flip, p - 5, "checksum"},
      {"plain: a byte more", false, Case::Append, 0, "checksum"},
      {"sealed: wrong passphrase", true, Case::WrongPassphrase, 0, "passphrase is wrong"},
      {"sealed: empty", true, Case::Truncate, 0, "not a log book backup"},
      {"sealed: cut in the header", true, Case::Truncate, 40, "truncated"},
      {"sealed: cut after the header", true, Case::Truncate, kSealedHeader, "truncated"},
      {"sealed: cut in the first chunk", true, Case::Truncate, kSealedHeader + 1000, "chunk 1"},
      {"sealed: cut after the first chunk", true, Case::Truncate, kSealedHeader + kSealedChunk, "truncated"},
      {"sealed: cut in the last chunk", true, Case::Truncate, s - 1, "chunk 2"},
      {"sealed: magic", true, Case::Flip, 3, "not a log book backup"},
      {"sealed: form", true, Case::Flip, 9, "form"},
      {"sealed: algorithm", true, Case::Flip, 12, "Argon2id"},
      {"sealed: opslimit", true, Case::Flip, 16, "key settings"},
      {"sealed: memlimit", true, Case::Flip, 31, "key settings"},
      {"sealed: salt", true, Case::Flip, 40, "key settings are damaged"},
      {"sealed: key check", true, Case::Flip, 50, "key settings are damaged"},
      {"sealed: stream header", true, Case::Flip, 70, "chunk 1"},
      {"sealed: first chunk", true, Case::Flip, kSealedHeader + 30000, "chunk 1"},
      {"sealed: last chunk's tag", true, Case::Flip, kSealedHeader + kSealedChunk, "chunk 2"},
      {"sealed: last chunk's seal", true, Case::Flip, s - 1, "chunk 2"},
      {"sealed: a byte more", true, Case::Append, 0, "chunk 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each row, so damage from one row never adds to the next.
    std::vector<std::uint8_t> bytes = c.encrypted ? sealed : plain;
    if (c.how == Case::Truncate) bytes.resize(c.at);
    // Flipping one bit is the smallest damage there is. Offset 16 gets the lowest bit instead of
    // 0x20 so that the setting stays a plausible value and the row tests the check behind the
    // range test.
    if (c.how == Case::Flip) bytes[c.at] ^= c.at == 16 ? 0x01 : 0x20;  // opslimit 2 -> 3 stays in range
    if (c.how == Case::Append) bytes.push_back(0);
    Write("bad.lbk", bytes);
    // In the wrong-passphrase row the archive itself is untouched and just the key differs. Plain
    // rows are handed the right passphrase too, and must still fail for their damage.
    const std::string key = c.how == Case::WrongPassphrase ? " --passphrase-fd 3 3<wrong" : kKey;
    EXPECT_EQ(Run("verify bad.lbk" + key), 1);
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
    // Verify may not list a single month before it has found the whole archive sound, so standard
    // output stays empty.
    EXPECT_EQ(Out(), "");
    EXPECT_EQ(Run("restore bad.lbk --into out" + key), 1);
    EXPECT_NE(Err().find("nothing written"), std::string::npos) << Err();
    // The folder must be absent after every row; if one row created it, the rows after it would
    // fail here as well.
    EXPECT_FALSE(fs::exists(dir_ / "out"));
  }
}

// Three restores onto the same folder: refused for a differing month, refused for a locked one
// even with --overwrite, then carried out. FEB2024 is already identical, JAN2026 differs and
// MAR2026 is absent, so each kind of target is met.
TEST_F(BackupTest, RestoreReplacesAMonthOnlyWhenAskedAndNeverOneInUse) {
  Diary();
  ASSERT_EQ(Run("backup diary --to a.lbk"), 0) << Err();
  Write("out/JAN2026.DTA", "edited since");
  Write("out/FEB2024.DTA", Bytes("diary/FEB2024.DTA"));  // the same bytes: no conflict

  EXPECT_EQ(Run("restore a.lbk --into out"), 1);
  EXPECT_NE(Err().find("JAN2026.DTA; nothing written (give --overwrite"), std::string::npos) << Err();
  EXPECT_EQ(Read("out/JAN2026.DTA"), "edited since");
  // One conflict stops the whole restore: March could have been written without harm, yet it must
  // not appear.
  EXPECT_EQ(Names("out"), (std::vector<std::string>{"FEB2024.DTA", "JAN2026.DTA"}));  // no MAR2026 either

  {  // Another program holds the month locked, as the log book does while it has it open.
    // The lock belongs to this opening of the file, so the tool, which opens the file for itself,
    // runs into it although it is a child of this process. A read-only descriptor is enough for an
    // exclusive flock.
    const int fd = open((dir_ / "out/JAN2026.DTA").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    EXPECT_EQ(Run("restore a.lbk --into out --overwrite"), 1);
    EXPECT_NE(Err().find("in use"), std::string::npos) << Err();
    // Releases the lock; the last restore below depends on it.
    close(fd);
    EXPECT_EQ(Read("out/JAN2026.DTA"), "edited since");
    EXPECT_EQ(Names("out"), (std::vector<std::string>{"FEB2024.DTA", "JAN2026.DTA"}));
  }

  ASSERT_EQ(Run("restore a.lbk --into out --overwrite"), 0) << Err();
  // January is replaced and March is new, which makes two; February had the same bytes and is
  // counted apart.
  EXPECT_NE(Out().find("2 month files restored, 1 already the same"), std::string::npos) << Out();
  for (const char* name : {"FEB2024.DTA", "JAN2026.DTA", "MAR2026.DTA"})
    EXPECT_EQ(Bytes(fs::path("out") / name), Bytes(fs::path("diary") / name)) << name;
  EXPECT_EQ(Names("out").size(), 3u);  // no temporary file left behind
}

TEST_F(BackupTest, TheArchiveIsReplacedWholeOrNotAtAll) {
  Diary();
  // A slip that names a month file as the archive costs nothing.
  const std::vector<std::uint8_t> jan = Bytes("diary/JAN2026.DTA");
  // The target exists but is a month file, so the backup refuses rather than overwrite the very
  // data it was to save.
  EXPECT_EQ(Run("backup diary --to diary/JAN2026.DTA"), 1);
  EXPECT_NE(Err().find("not a backup archive; not replaced"), std::string::npos) << Err();
  EXPECT_EQ(Bytes("diary/JAN2026.DTA"), jan);
  // Nowhere to write: no archive, no temporary file.
  EXPECT_EQ(Run("backup diary --to missing/a.lbk"), 1);
  // The missing folder is not created on the way to failing.
  EXPECT_FALSE(fs::exists(dir_ / "missing"));

  ASSERT_EQ(Run("backup diary --to a.lbk"), 0) << Err();
  Write("diary/JAN2026.DTA", "shorter now");
  // The second archive is smaller than the first, since January shrank from 40610 bytes to 11. A
  // write over the old file in place would leave its tail behind, and the restore that follows
  // would then fail.
  ASSERT_EQ(Run("backup diary --to a.lbk"), 0) << Err();  // an older archive is replaced
  ASSERT_EQ(Run("restore a.lbk --into back"), 0) << Err();
  EXPECT_EQ(Read("back/JAN2026.DTA"), "shorter now");
  const std::vector<std::string> top = Names(".");
  // Looks in the top folder for names that continue after "a.lbk.", the trace an unfinished
  // replacement would leave.
  EXPECT_EQ(std::count_if(top.begin(), top.end(), [](const std::string& n) { return n.find("a.lbk.") != n.npos; }), 0);
}

// Skipping counts as success: the command exits with 0 whether or not it writes, so the presence
// of new.lbk is what tells the two apart.
TEST_F(BackupTest, NothingIsWrittenWhenNothingChangedSinceTheLastArchive) {
  Diary();
  ASSERT_EQ(Run("backup diary --to last.lbk"), 0) << Err();
  struct Step {
    const char* what;
    const char* change;  // written into diary/MAR2026.DTA first, when set
    bool written;
  };
  const Step steps[] = {
      {"unchanged", nullptr, false},
      {"a month changed", "changed", true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.change) Write("diary/MAR2026.DTA", step.change);
    // A file left from the step before would look like one just written.
    fs::remove(dir_ / "new.lbk");
    ASSERT_EQ(Run("backup diary --to new.lbk --unless-same-as last.lbk"), 0) << Err();
    EXPECT_EQ(fs::exists(dir_ / "new.lbk"), step.written);
  }
  // A last archive that is damaged or missing is no reason to skip.
  std::vector<std::uint8_t> last = Bytes("new.lbk");
  // After the loop new.lbk matches the folder as it stands, so a sound copy of it would make the
  // tool skip. With one bit of its last byte flipped it can no longer vouch for anything, and the
  // backup has to be written.
  last[last.size() - 1] ^= 1;
  Write("last.lbk", last);
  for (const char* previous : {"last.lbk", "gone.lbk"}) {
    fs::remove(dir_ / "again.lbk");
    ASSERT_EQ(Run(std::string("backup diary --to again.lbk --unless-same-as ") + previous), 0) << Err();
    EXPECT_TRUE(fs::exists(dir_ / "again.lbk")) << previous;
  }
}

// What backup keeps of an over-long month, restore takes back: one limit for both.
TEST_F(BackupTest, OverLongMonthsAreKeptUpToTheLimitAndRestored) {
  for (const char* name : {"diary/JAN2026.DTA", "diary/FEB2026.DTA"}) {
    Write(name, "");
    fs::resize_file(dir_ / name, std::uintmax_t{33} << 20);
  }
  Write("diary/MAR2026.DTA", "");
  fs::resize_file(dir_ / "diary/MAR2026.DTA", (std::uintmax_t{64} << 20) + 1);
  ASSERT_EQ(Run("backup diary --to a.lbk"), 0) << Err();
  EXPECT_NE(Err().find("MAR2026.DTA is 67108865 bytes long"), std::string::npos) << Err();
  ASSERT_EQ(Run("verify a.lbk"), 0) << Err();
  ASSERT_EQ(Run("restore a.lbk --into back"), 0) << Err();
  EXPECT_EQ(Names("back"), (std::vector<std::string>{"FEB2026.DTA", "JAN2026.DTA"}));
  EXPECT_EQ(fs::file_size(dir_ / "back/JAN2026.DTA"), std::uintmax_t{33} << 20);
}

// The log book finds a month whatever the case of its name, and so do backup and restore.
TEST_F(BackupTest, MonthNamesAreComparedWithoutCase) {
  const std::vector<std::uint8_t> mine = Pattern(kMonthBytes, 7), archived = Pattern(kMonthBytes, 8);
  Write("diary/JAN2026.DTA", archived);
  ASSERT_EQ(Run("backup diary --to a.lbk"), 0) << Err();

  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::vector<std::uint8_t>>> folder;
    const char* options;
    int status;
    const char* said;                // part of stderr, or of stdout when it succeeds
    std::vector<std::string> names;  // the folder afterwards
    const char* archivedIn;          // the name that holds the archive's bytes then
  };
  const Case cases[] = {
      {"another case, other contents",
       {{"jan2026.dta", mine}},
       "",
       1,
       "jan2026.dta (JAN2026.DTA in the archive)",
       {"jan2026.dta"},
       nullptr},
      {"another case, the same contents",
       {{"jan2026.dta", archived}},
       "",
       0,
       "0 month files restored, 1 already",
       {"jan2026.dta"},
       "jan2026.dta"},
      {"another case, replaced",
       {{"Jan2026.Dta", mine}},
       " --overwrite",
       0,
       "1 month files restored",
       {"Jan2026.Dta"},
       "Jan2026.Dta"},
      {"one month under two names",
       {{"JAN2026.DTA", mine}, {"jan2026.dta", mine}},
       " --overwrite",
       1,
       "one month under two names",
       {"JAN2026.DTA", "jan2026.dta"},
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "out");
    for (const auto& [name, bytes] : c.folder) Write(fs::path("out") / name, bytes);
    EXPECT_EQ(Run(std::string("restore a.lbk --into out") + c.options), c.status) << Err();
    EXPECT_NE((c.status == 0 ? Out() : Err()).find(c.said), std::string::npos) << Out() << Err();
    EXPECT_EQ(Names("out"), c.names);
    if (c.archivedIn) {
      EXPECT_EQ(Bytes(fs::path("out") / c.archivedIn), archived);
    }
  }

  // backup keeps the file the log book opens, the exact upper-case name first, and says
  // which it left out.
  Write("diary/jan2026.dta", mine);
  ASSERT_EQ(Run("backup diary --to both.lbk"), 0) << Err();
  EXPECT_NE(Err().find("jan2026.dta names the same month as JAN2026.DTA"), std::string::npos) << Err();
  ASSERT_EQ(Run("restore both.lbk --into back"), 0) << Err();
  EXPECT_EQ(Names("back"), (std::vector<std::string>{"JAN2026.DTA"}));
  EXPECT_EQ(Bytes("back/JAN2026.DTA"), archived);
}

// Every name is decided before any is renamed, a killed restore leaves no half-written
// month, and the next run removes what the killed one left behind (never what a run
// still going has).
TEST_F(BackupTest, RestoreIsAllOrNothingPastOddEntriesAndKills) {
  Diary();
  Write("diary/FEB2026.DTA", Pattern(kMonthBytes, 4));
  ASSERT_EQ(Run("backup diary --to a.lbk"), 0) << Err();
  fs::create_directories(dir_ / "out");
  fs::create_symlink("/nowhere/at/all", dir_ / "out/JAN2026.DTA");
  EXPECT_EQ(Run("restore a.lbk --into out"), 1);
  EXPECT_NE(Err().find("JAN2026.DTA is a symbolic link that leads nowhere"), std::string::npos) << Err();
  EXPECT_EQ(Names("out"), (std::vector<std::string>{"JAN2026.DTA"}));

  // Many months, restored under a descriptor limit far below their number.
  fs::remove_all(dir_ / "diary");
  for (int year = 2001; year <= 2020; ++year)
    for (const char* month : {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT"})
      Write("diary/" + std::string(month) + std::to_string(year) + ".DTA",
            Pattern(kMonthBytes, static_cast<std::uint8_t>(year)));
  ASSERT_EQ(Run("backup diary --to many.lbk"), 0) << Err();
  EXPECT_EQ(Run("restore many.lbk --into many", {.before = "ulimit -n 32 && exec", .out = "/dev/null"}), 0) << Err();
  EXPECT_EQ(Names("many").size(), 200u);
  fs::remove_all(dir_ / "many");

  // A run still going (its lock file held) keeps its temporary.
  fs::create_directories(dir_ / "many");
  Write("many/.logbook-run-Alive1", "");
  Write("many/.MAY1999.DTA.run-Alive1.abcdef", "being written");
  const int alive = open((dir_ / "many/.logbook-run-Alive1").c_str(), O_RDONLY);
  ASSERT_GE(alive, 0);
  ASSERT_EQ(flock(alive, LOCK_EX), 0);
  const std::string restore = ToolCommand("restore many.lbk --into many", {.before = "exec", .out = "/dev/null"});
  for (int kill = 0; kill < 12; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      execl("/bin/sh", "sh", "-c", restore.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    usleep(static_cast<useconds_t>(20000 + kill * 25000));
    ::kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // A month is there whole or not at all.
    for (const std::string& name : Names("many"))
      if (name.front() != '.') {
        EXPECT_EQ(Bytes(fs::path("many") / name), Bytes(fs::path("diary") / name)) << name << " after kill " << kill;
      }
  }
  ASSERT_EQ(Run("restore many.lbk --into many"), 0) << Err();
  std::vector<std::string> hidden;
  for (const std::string& name : Names("many"))
    if (name.front() == '.') hidden.push_back(name);
  EXPECT_EQ(hidden, (std::vector<std::string>{".MAY1999.DTA.run-Alive1.abcdef", ".logbook-run-Alive1"}));
  close(alive);
  ASSERT_EQ(Run("restore many.lbk --into many"), 0) << Err();
  EXPECT_EQ(Names("many").size(), 200u);  // the run is over: its leftovers went too

  // import clears a dead run's leftovers the same way.
  Write("many/.logbook-run-Dead01", "");
  Write("many/.JAN2001.DTA.run-Dead01.zzzzzz", "half");
  Write("in.csv", "file,day,slot,text\nJAN1999.DTA,1,1,x\n");
  ASSERT_EQ(Run("import in.csv --into many"), 0) << Err();
  EXPECT_EQ(Names("many").size(), 201u);
}

// The passphrase comes from the terminal without echo, or a descriptor; never an argument.
TEST_F(BackupTest, ThePassphraseIsTypedWithoutEchoOrReadFromADescriptor) {
  Diary();
  EXPECT_EQ(Run("backup diary --to a.lbk --encrypt --passphrase secret"), 2);
  EXPECT_NE(Err().find("unknown option --passphrase"), std::string::npos) << Err();
  // Without a controlling terminal and without --passphrase-fd there is no one to ask.
  EXPECT_EQ(Run("backup diary --to a.lbk --encrypt", {.before = "setsid -w"}), 1);
  EXPECT_NE(Err().find("no terminal"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "a.lbk"));

  // On a terminal: asked twice, and what is typed is not shown.
  const std::string tool = std::string(LOGBOOK_BINARY_DIR) + "/logbook-tool";
  int master = -1;
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir_.c_str()) != 0) _exit(126);
    execl(tool.c_str(), tool.c_str(), "backup", "diary", "--to", "a.lbk", "--encrypt", static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string screen;
  auto readUntil = [&](std::string_view text) {
    char buffer[256];
    while (screen.find(text) == std::string::npos) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return false;
      screen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  };
  ASSERT_TRUE(readUntil("Passphrase: ")) << screen;
  ASSERT_EQ(write(master, "typed words\n", 12), 12);
  ASSERT_TRUE(readUntil("again: ")) << screen;
  ASSERT_EQ(write(master, "typed words\n", 12), 12);
  readUntil("encrypted");
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << screen;
  EXPECT_EQ(screen.find("typed"), std::string::npos) << screen;
  Write("typed", "typed words\n");
  EXPECT_EQ(Run("verify a.lbk --passphrase-fd 3 3<typed"), 0) << Err();
}

// The fuzzer's kept inputs, read by the tool: each seed is a sound archive (passphrase
// "fuzz"), and no input found by fuzzing makes the reader do more than refuse it.
TEST_F(BackupTest, TheFuzzersInputsAreReadToTheirEnd) {
  Write("fuzzpass", "fuzz\n");
  const fs::path root = fs::path(LOGBOOK_SOURCE_DIR) / "fuzz";
  int seeds = 0;
  for (const char* kind : {"corpus", "regressions"}) {
    const fs::path dir = root / kind / "backup";
    if (!fs::is_directory(dir)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      // Hidden files, such as those kept for version control, are no inputs.
      if (entry.path().filename().string().front() == '.') continue;
      SCOPED_TRACE(entry.path().string());
      const int code = Run("verify " + entry.path().string() + " --passphrase-fd 3 3<fuzzpass");
      if (std::string_view(kind) == "corpus") {
        ++seeds;
        EXPECT_EQ(code, 0) << Err();
      } else {
        // Inputs kept from fuzzing may turn out sound or be refused; any other status fails.
        EXPECT_TRUE(code == 0 || code == 1) << code << Err();
      }
    }
  }
  // Guards against an empty success: were the corpus folder moved or bare, the loop would check
  // nothing.
  EXPECT_GT(seeds, 0) << "no seed inputs";
}

}  // namespace
