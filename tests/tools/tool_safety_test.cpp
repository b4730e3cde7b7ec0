// logbook-tool among other programs and odd files: entries that are no month file,
// links where it writes, a log book holding a month's lock, output that does not
// arrive, and a disk that fails under it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "monthlog/month_file.h"
#include "support/png_file.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kRecord = monthlog::kDayRecordBytes;

// January with "hello" in day 1, slot 1.
std::string January() {
  std::string bytes(31 * kRecord, '\0');
  bytes[0] = 5;
  bytes.replace(1, 5, "hello");
  return bytes;
}

class ToolSafetyTest : public testing_support::ToolFolderTest {
 protected:
  void SetUp() override {
    // The book in a folder of its own, with room beside it for what links point to.
    root_ = dir_;
    dir_ = root_ / "book";
    fs::create_directories(dir_);
    // A command that waits on an odd entry fails its case instead of the whole run.
    limitSeconds_ = 20;
  }
  void TearDown() override {
    if (holder_ > 0) {
      kill(holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
  }

  // The preloaded disk faults; the sanitizers' runtime need not come first then.
  static std::string Faults(const std::string& settings) {
    return "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 LD_PRELOAD=" +
           std::string(LOGBOOK_BINARY_DIR) + "/liblogbook_io_faults.so " + settings;
  }
  // Names in dir_ that start with `prefix`: temporaries left behind.
  std::vector<std::string> Leftovers(const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      if (entry.path().filename().string().rfind(prefix, 0) == 0) names.push_back(entry.path().filename());
    return names;
  }
  // Another program holds the lock on `name` (as the log book does while a day is
  // open), until the test ends.
  void HoldLock(const std::string& name) {
    holder_ = fork();
    if (holder_ == 0) {
      const std::string script = "exec 9<" + (dir_ / name).string() + " && flock -x 9 && exec sleep 60";
      execl("/bin/bash", "bash", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string test = "flock -n " + (dir_ / name).string() + " true";
    for (int i = 0; i < 500 && std::system(test.c_str()) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(std::system(test.c_str()), 0) << "the lock was never taken";
  }

  fs::path root_;
  pid_t holder_ = -1;
};

// Every command meets entries that are no month file: it says so in one line, reads
// nothing of them, never waits, and goes on with the others.
TEST_F(ToolSafetyTest, OddEntriesAreRefusedByEveryCommand) {
  struct Entry {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* kind;    // in the message
    bool onlyForMonths;  // too large for a month, not for the inputs of import, help and title
  };
  const Entry entries[] = {
      {"a directory", [](const fs::path& p) { fs::create_directories(p); }, "a directory", false},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "a named pipe", false},
      {"a device",
       [](const fs::path& p) {
         // Where no device may be made or opened here, a link to one stands in.
         const int fd =
             mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0 ? open(p.c_str(), O_RDONLY | O_NONBLOCK) : -1;
         if (fd >= 0) {
           close(fd);
         } else {
           fs::remove(p);
           fs::create_symlink("/dev/null", p);
         }
       },
       "a character device", false},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "a character device",
       false},
      {"a sparse file of 4 GB",
       [](const fs::path& p) {
         std::ofstream(p).close();
         fs::resize_file(p, std::uintmax_t{4} << 30);
       },
       "4294967296 bytes long", false},
      {"one byte more than 31 days", [](const fs::path& p) { std::ofstream(p) << std::string(31 * kRecord + 1, '\0'); },
       "40611 bytes long, more than 40610", true},
  };
  struct Command {
    const char* name;
    std::string args;
    int status;
    const char* good;  // what shows that the sound month beside it was still done
    bool readsAMonth;
  };
  const Command commands[] = {
      {"export", "export FEB2024.DTA JAN2026.DTA", 1, "JAN2026.DTA day 1", true},
      {"check", "check FEB2024.DTA JAN2026.DTA", 1, "JAN2026.DTA: ok", true},
      {"search", "search hello .", 2, "JAN2026.DTA day 1 slot 1 06.00-07.59: hello", true},
      {"print", "print FEB2024.DTA 1 --out day.pdf", 1, nullptr, true},
      {"print's document", "print FEB2024.DTA JAN2026.DTA --out doc.pdf", 1, nullptr, true},
      {"print's document of a folder", "print . --out doc.pdf", 1, nullptr, true},
      {"export's HTML", "export FEB2024.DTA JAN2026.DTA --format html", 1, "<td>hello", true},
      {"overview", "overview . --out year.png", 1, nullptr, true},
      // An entry left out of a backup is a warning: the archive of the rest is made.
      {"backup", "backup . --to a.lbk", 0, "a.lbk: 1 month files", false},
      {"import", "import in.csv", 1, nullptr, true},
      {"import's input", "import FEB2024.DTA", 1, nullptr, false},
      {"help-file's input", "help-file FEB2024.DTA OUT.VGA", 1, nullptr, false},
      {"title's input", "title FEB2024.DTA OUT.FIG", 1, nullptr, false},
  };
  for (const Entry& entry : entries) {
    for (const Command& command : commands) {
      if (entry.onlyForMonths && !command.readsAMonth) continue;
      SCOPED_TRACE(std::string(command.name) + " on " + entry.name);
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      Write("JAN2026.DTA", January());
      Write("in.csv", "file,day,slot,text\nFEB2024.DTA,1,1,x\n");
      entry.make(dir_ / "FEB2024.DTA");
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(Run(command.args), command.status) << Err();
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
      const std::string said = Out() + Err();
      EXPECT_NE(said.find("FEB2024.DTA"), std::string::npos) << said;
      EXPECT_NE(said.find(entry.kind), std::string::npos) << said;
      if (command.good) {
        EXPECT_NE(Out().find(command.good), std::string::npos) << Out();
      }
      for (const char* output : {"day.pdf", "OUT.VGA", "OUT.FIG"}) EXPECT_FALSE(fs::exists(dir_ / output)) << output;
    }
  }
}

// Where a command writes a file, a link of that name is replaced by the new file; what
// it points to is never touched.
TEST_F(ToolSafetyTest, NoWriteGoesThroughALink) {
  Write("JAN2026.DTA", January());
  Write("in.txt", "a help page\n");
  ASSERT_TRUE(
      testing_support::WritePng((dir_ / "in.png").string(), testing_support::RgbaPicture(8, 2, {0, 0, 170, 255})));
  const char* writers[][2] = {
      {"print JAN2026.DTA 1 --out day.prn", "day.prn"},
      {"print JAN2026.DTA 1 --out day.pdf", "day.pdf"},
      {"print JAN2026.DTA 1 --out day.png", "day.png"},
      {"print JAN2026.DTA --out doc.pdf", "doc.pdf"},
      {"help in.txt OUT.VGA", "OUT.VGA"},
      {"title in.png OUT.FIG", "OUT.FIG"},
  };
  const fs::path victim = root_ / "letter.txt";
  for (const auto& [args, output] : writers) {
    SCOPED_TRACE(args);
    Write(victim, "my letter");
    fs::remove(dir_ / output);
    fs::create_symlink(victim, dir_ / output);
    EXPECT_EQ(Run(args), 0) << Err();
    EXPECT_EQ(Read(victim), "my letter");
    EXPECT_FALSE(fs::is_symlink(dir_ / output));
    EXPECT_TRUE(fs::is_regular_file(dir_ / output));
    EXPECT_GT(fs::file_size(dir_ / output), 0u);
  }

  // A month that is a link is not written at all: replacing the link would part it
  // from the month it points to.
  Write(victim, January());
  fs::remove(dir_ / "JAN2026.DTA");
  fs::create_symlink(victim, dir_ / "JAN2026.DTA");
  Write("in.csv", "file,day,slot,text\nJAN2026.DTA,2,1,new\n");
  EXPECT_EQ(Run("import in.csv"), 1);
  EXPECT_NE(Err().find("JAN2026.DTA is a symbolic link"), std::string::npos) << Err();
  EXPECT_EQ(Read(victim), January());
  EXPECT_TRUE(fs::is_symlink(dir_ / "JAN2026.DTA"));
  // Nor by restore, whatever the archive holds for it.
  fs::create_directories(dir_ / "other");
  Write("other/JAN2026.DTA", "another January");
  ASSERT_EQ(Run("backup other --to a.lbk"), 0) << Err();
  EXPECT_EQ(Run("restore a.lbk --into . --overwrite"), 1);
  EXPECT_NE(Err().find("JAN2026.DTA is a symbolic link; nothing written"), std::string::npos) << Err();
  EXPECT_EQ(Read(victim), January());
  EXPECT_TRUE(fs::is_symlink(dir_ / "JAN2026.DTA"));
  // Reading through such a link works as before.
  EXPECT_EQ(Run("export JAN2026.DTA"), 0) << Err();
  EXPECT_NE(Out().find("hello"), std::string::npos);
}

// Two imports into one month: the second opens the month, and before it locks it the
// first renames its new month into place. The second must import into the new month,
// not lock the old file and write the first one's entry away.
TEST_F(ToolSafetyTest, AnImportThatOpenedTheMonthBeforeAnotherRenamedKeepsBothEntries) {
  Write("JAN2026.DTA", January());
  Write("first.csv", "file,day,slot,text\nJAN2026.DTA,2,1,first\n");
  Write("second.csv", "file,day,slot,text\nJAN2026.DTA,5,3,second\n");
  const std::string first = std::string(LOGBOOK_BINARY_DIR) + "/logbook-tool import first.csv >/dev/null";
  ASSERT_EQ(Run("import second.csv", {.before = Faults("LOGBOOK_TEST_BEFORE_FLOCK='" + first + "'")}), 0) << Err();
  const std::string month = Read("JAN2026.DTA");
  EXPECT_EQ(month.substr(1 * kRecord, 6),
            "\x05"
            "first");
  EXPECT_EQ(month.substr(4 * kRecord + 2 * 131, 7),
            "\x06"
            "second");
}

// While another program holds a month's lock, import writes nothing and says so in one
// line; the reading commands go on without waiting.
TEST_F(ToolSafetyTest, ImportLeavesALockedMonthAlone) {
  Write("JAN2026.DTA", January());
  Write("in.csv", "file,day,slot,text\nJAN2026.DTA,5,3,imported\nFEB2026.DTA,1,1,new month\n");
  HoldLock("JAN2026.DTA");
  EXPECT_EQ(Run("import in.csv"), 1);
  EXPECT_EQ(Err(),
            "logbook-tool import: JAN2026.DTA is in use: the log book (or another logbook-tool) is "
            "writing it; nothing was written\n");
  EXPECT_EQ(Read("JAN2026.DTA"), January());
  EXPECT_FALSE(fs::exists(dir_ / "FEB2026.DTA"));
  EXPECT_TRUE(Leftovers(".").size() == 2u) << "only .stdout and .stderr";

  for (const char* reader :
       {"export JAN2026.DTA", "search hello", "check JAN2026.DTA", "print JAN2026.DTA 1 --out d.pdf"}) {
    SCOPED_TRACE(reader);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(reader), 0) << Err();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  }

  kill(holder_, SIGKILL);
  waitpid(holder_, nullptr, 0);
  holder_ = -1;
  ASSERT_EQ(Run("import in.csv"), 0) << Err();
  EXPECT_EQ(Read("JAN2026.DTA").substr(4 * kRecord + 2 * 131, 9), "\x08imported");
}

// Output that does not arrive is a failure with a message, for every command.
TEST_F(ToolSafetyTest, LostStandardOutputIsAFailure) {
  Write("JAN2026.DTA", January());
  Write("in.csv", "file,day,slot,text\nFEB2026.DTA,1,1,x\n");
  for (const char* args :
       {"export JAN2026.DTA", "export JAN2026.DTA --format json", "search hello", "check JAN2026.DTA",
        "print JAN2026.DTA 1", "print JAN2026.DTA", "export JAN2026.DTA --format html", "import in.csv",
        "backup . --to a.lbk", "export --help", "--help", "--version"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(Run(args, {.out = "/dev/full"}), 1);
    EXPECT_NE(Err().find("cannot write the standard output: No space left on device"), std::string::npos) << Err();
    fs::remove(dir_ / "FEB2026.DTA");
  }
}

// A full disk or a folder that cannot be flushed while a file is written: the command
// fails, an earlier good file stays as it was, and no temporary is left behind.
TEST_F(ToolSafetyTest, AFailingDiskLeavesTheEarlierFileWhole) {
  Write("JAN2026.DTA", January());
  struct Writer {
    const char* stem;
    const char* first;  // makes the good file
    const char* again;  // writes it anew
  } writers[] = {
      {"day5", "print JAN2026.DTA 5 --out day5.prn", "print JAN2026.DTA 1 --out day5.prn"},
      {"day5", "print JAN2026.DTA 5 --out day5.pdf", "print JAN2026.DTA 1 --out day5.pdf"},
      {"day5", "print JAN2026.DTA 5 --out day5.png", "print JAN2026.DTA 1 --out day5.png"},
      {"doc", "print JAN2026.DTA --out doc.pdf", "print JAN2026.DTA --all-days --out doc.pdf"},
  };
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.first);
    const std::string out = std::string(w.first).substr(std::string(w.first).rfind(' ') + 1);
    ASSERT_EQ(Run(w.first), 0) << Err();
    const std::string good = Read(out);
    // A full disk, then a folder that cannot be flushed (the new file is in place by then).
    EXPECT_EQ(Run(w.again, {.before = Faults(std::string("LOGBOOK_TEST_FAIL_WRITE=.") + w.stem + ".")}), 1);
    EXPECT_NE(Err().find(w.stem), std::string::npos) << Err();
    EXPECT_EQ(Read(out), good);
    EXPECT_TRUE(Leftovers(std::string(".") + w.stem).empty());
    EXPECT_EQ(Run(w.again, {.before = Faults("LOGBOOK_TEST_FAIL_DIR_FSYNC=1")}), 1);
    EXPECT_NE(Err().find("could not be flushed to the disk"), std::string::npos) << Err();
    EXPECT_TRUE(Leftovers(std::string(".") + w.stem).empty());
  }

  Write("in.csv", "file,day,slot,text\nJAN2026.DTA,2,1,new\n");
  EXPECT_EQ(Run("import in.csv", {.before = Faults("LOGBOOK_TEST_FAIL_WRITE=.JAN2026.")}), 1);
  EXPECT_NE(Err().find("No space left on device"), std::string::npos) << Err();
  EXPECT_EQ(Read("JAN2026.DTA"), January());
  EXPECT_TRUE(Leftovers(".JAN2026").empty());
  EXPECT_EQ(Run("import in.csv", {.before = Faults("LOGBOOK_TEST_FAIL_DIR_FSYNC=1")}), 1);
  EXPECT_NE(Err().find("could not be flushed to the disk: Input/output error"), std::string::npos) << Err();

  // restore writes every month whole before it replaces any.
  ASSERT_EQ(Run("backup . --to a.lbk"), 0) << Err();
  Write("JAN2026.DTA", "edited since");
  EXPECT_EQ(Run("restore a.lbk --into . --overwrite", {.before = Faults("LOGBOOK_TEST_FAIL_WRITE=.JAN2026.")}), 1);
  EXPECT_NE(Err().find("No space left on device; nothing written"), std::string::npos) << Err();
  EXPECT_EQ(Read("JAN2026.DTA"), "edited since");
  EXPECT_TRUE(Leftovers(".JAN2026").empty());
}

}  // namespace
