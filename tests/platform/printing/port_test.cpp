/*
 * Tests the printer from the calls a program makes down to the files, print jobs and notices that
 * result. A printout is framed by BeginPrintout and EndPrintout, and BiosPrinter and
 * PrinterDeviceWrite add their bytes to it in order. Machine, PATH, file size limit and memory
 * limit are each changed by an object that lives for one block, so the order of declarations
 * matters. Messages are read from captured stderr, notices through a callback, because a failure
 * must be told and yet must not stop the program.
 */
#include "platform/printing/printing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/printing/private/numbered_folder.h"
#include "platform/printing/private/paper_files.h"
#include "support/allocation_limit.h"
#include "support/scratch_dir.h"
#include "support/test_machine.h"

namespace platform::printing {
namespace {

namespace fs = std::filesystem;

// Makes a machine with the given printer the current one while the object lives; the free
// functions that print then act on it.
class PrinterMachine {
 public:
  explicit PrinterMachine(PrinterSetting printer)
      : machine_(std::make_unique<testing_support::QuietBackend>(), Make(printer)), scope_(machine_) {}

 private:
  static Config Make(PrinterSetting printer) {
    Config config;
    config.printer = std::move(printer);
    return config;
  }
  Machine machine_;
  // Must follow machine_: it refers to it, and members are destroyed in reverse order.
  MachineScope scope_;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A path of this test program's scratch folder with nothing at it yet.
fs::path FreshDir(const char* name) {
  fs::path dir = testing_support::ProgramScratch() / name;
  fs::remove_all(dir);
  return dir;
}

// Goes through service 0 one character at a time; the status of each call is ignored, so tests
// look at the result instead.
void PrintBytes(std::string_view bytes) {
  for (char c : bytes) BiosPrinter(0, 0, static_cast<std::uint8_t>(c));
}

// Views the characters as bytes without copying; the return value is 0 or an errno value.
int DeviceWrite(std::string_view bytes) {
  return PrinterDeviceWrite(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Programs of a PATH of their own, each a shell script, for the lifetime of the object.
class FakePrograms {
 public:
  // With an empty list the folder is still made and PATH still points to it, which is how a test
  // gets a system without lp.
  FakePrograms(const std::string& name, const std::vector<std::pair<std::string, std::string>>& scripts)
      : dir_(FreshDir(name.c_str())) {
    fs::create_directories(dir_);
    for (const auto& [program, body] : scripts) {
      std::ofstream(dir_ / program) << "#!/bin/sh\n" << body << "\n";
      fs::permissions(dir_ / program, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer getenv returned. An unset PATH is
    // kept as an empty one.
    saved_ = path ? path : "";
    // Replaces PATH instead of extending it, so no real lp or lpstat can answer. Scripts must name
    // other programs by full path.
    setenv("PATH", dir_.c_str(), 1);
  }
  ~FakePrograms() { setenv("PATH", saved_.c_str(), 1); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
  std::string saved_;
};

constexpr std::uint8_t kReady = kPrinterSelected | kPrinterNotBusy;

TEST(PrinterPort, StatusFollowsTheSetting) {
  struct Case {
    PrinterKind kind;
    std::string target;
    std::uint8_t status;
    int deviceError;
  } cases[] = {
      {PrinterKind::File, (FreshDir("status-sink") += ".prn").string(), kPrinterSelected | kPrinterNotBusy, 0},
      {PrinterKind::Offline, "", 0, ENXIO},
      {PrinterKind::NoPaper, "", kPrinterSelected | kPrinterOutOfPaper, ENOSPC},
  };
  for (const auto& c : cases) {
    PrinterMachine m({c.kind, c.target});
    // All three services must give the same status, and reading it must not change it.
    for (std::uint8_t service : {0, 1, 2}) EXPECT_EQ(BiosPrinter(service, 0, 'x'), c.status);
    EXPECT_EQ(DeviceWrite("\f"), c.deviceError);
  }
}

// Here a device write does not end the printout; EndPrintout does, so the folder still does not
// exist after the "\r\n".
TEST(PrinterPort, DirectorySinkSavesEachPrintoutNumberedAfterTheHighest) {
  fs::path dir = FreshDir("printouts");
  {
    PrinterMachine m({PrinterKind::Directory, dir.string()});
    BeginPrintout();
    PrintBytes("\x1bL");
    EXPECT_EQ(DeviceWrite("\r\n"), 0);
    EXPECT_FALSE(fs::exists(dir));  // made only when a printout is finished
    EndPrintout();
    EXPECT_EQ(ReadAll(dir / "printout-0001.prn"), "\x1bL\r\n");
    // The paper's pictures come beside the raw bytes.
    EXPECT_TRUE(fs::exists(dir / "printout-0001.png"));
    EXPECT_EQ(ReadAll(dir / "printout-0001.pdf").substr(0, 4), "%PDF");
  }
  // The picture alone takes number 41, so the new machine goes on at 42. The .txt name has another
  // ending and does not count, though its number is higher.
  std::ofstream(dir / "printout-0041.pdf") << "%PDF";
  std::ofstream(dir / "printout-0099.txt") << "not one of ours";
  PrinterMachine m({PrinterKind::Directory, dir.string()});
  BeginPrintout();
  PrintBytes("AB");
  EXPECT_EQ(DeviceWrite("C"), 0);
  EndPrintout();
  BeginPrintout();
  PrintBytes("D");
  EXPECT_EQ(DeviceWrite("E"), 0);
  EndPrintout();
  EXPECT_EQ(ReadAll(dir / "printout-0042.prn"), "ABC");
  EXPECT_EQ(ReadAll(dir / "printout-0043.prn"), "DE");
}

// The program says where a printout ends; a device write that never came (skipped
// while a failure was pending) must neither lose the page nor glue it to the next.
TEST(PrinterPort, EveryPrintoutIsItsOwnFileWhateverWasSkipped) {
  // Four printouts are begun but only three files appear: the stray bytes get number 1, "first"
  // gets 2 without any device write, "second+feed" gets 3, and the empty one uses no number.
  fs::path dir = FreshDir("printouts-skipped");
  PrinterMachine m({PrinterKind::Directory, dir.string()});
  PrintBytes("stray");  // sent outside a printout: its own, ended by the next beginning
  BeginPrintout();
  PrintBytes("first");
  EndPrintout();
  BeginPrintout();
  PrintBytes("second");
  EXPECT_EQ(DeviceWrite("+feed"), 0);
  EndPrintout();
  BeginPrintout();
  EndPrintout();  // nothing printed, no sheet
  EXPECT_EQ(ReadAll(dir / "printout-0001.prn"), "stray");
  EXPECT_EQ(ReadAll(dir / "printout-0002.prn"), "first");
  EXPECT_EQ(ReadAll(dir / "printout-0003.prn"), "second+feed");
  EXPECT_FALSE(fs::exists(dir / "printout-0004.prn"));
}

TEST(PrinterPort, BeginningAPrintoutShowsThePictureAtOnce) {
  auto backend = std::make_unique<testing_support::QuietBackend>();
  // Kept to read the counters after the machine has taken ownership; valid as long as machine
  // lives.
  testing_support::QuietBackend* quiet = backend.get();
  Config config;
  config.printer = {PrinterKind::File, (FreshDir("present-sink") += ".prn").string()};
  Machine machine(std::move(backend), config);
  MachineScope scope(machine);
  // Shows whatever is already waiting, so that the count taken next can rise only through what
  // follows.
  machine.PresentIfChanged();
  const int presents = quiet->presents;
  // Changes one byte of the visible page and touches that page, which gives BeginPrintout
  // something new to show.
  machine.video().Page(machine.video().visual_page())[0] = 13;
  machine.video().Touch(machine.video().visual_page());
  BeginPrintout();
  EXPECT_EQ(quiet->presents, presents + 1);
  EXPECT_GE(quiet->shownNow, 1);
}

TEST(PrinterPort, FileSinkAppendsEveryByte) {
  fs::path dir = FreshDir("printfile");
  fs::create_directories(dir);
  fs::path file = dir / "lpt1.prn";
  std::ofstream(file) << "old|";
  PrinterMachine m({PrinterKind::File, file.string()});
  PrintBytes("xy");
  // Read before any EndPrintout: a file sink receives its bytes as they are printed, after what
  // the file already held.
  EXPECT_EQ(ReadAll(file), "old|xy");
  EXPECT_EQ(DeviceWrite("z"), 0);
  EXPECT_EQ(ReadAll(file), "old|xyz");
}

// The parent folder is missing, so the file cannot be created. The BIOS call shows this as the I/O
// error bit, the device write as some non-zero error.
TEST(PrinterPort, AFileThatCannotBeWrittenIsAnIoError) {
  fs::path dir = FreshDir("printfile-missing");
  PrinterMachine m({PrinterKind::File, (dir / "no" / "such.prn").string()});
  EXPECT_EQ(BiosPrinter(0, 0, 'x') & kPrinterIoError, kPrinterIoError);
  EXPECT_NE(DeviceWrite("x"), 0);
}

// The readiness test must not answer "ready" for a destination that cannot print: the
// not-ready box is the user's one chance to cancel.
TEST(PrinterPort, StatusTellsWhetherTheDestinationCanTakeAPrintout) {
  const fs::path scratch = FreshDir("destinations");
  fs::create_directories(scratch);
  std::ofstream(scratch / "a-file") << "x";
  // lpstat's second argument is the queue asked about, and the script repeats it in its answer.
  const std::string accepting = "echo \"$2 accepting requests since Mon 01 Jan 2026\"";
  // Answers -d with the name of the default queue and -a only for "office". The case is ready only
  // if the default is looked up first and that queue is then asked about.
  const std::string defaultOffice =
      "case $1 in -d) echo 'system default destination: office';; -a) [ \"$2\" = office ] && " + accepting + ";; esac";
  struct Case {
    const char* label;
    PrinterKind kind;
    std::string target;
    std::vector<std::pair<std::string, std::string>> programs;
    std::string reason;  // empty: ready
  } cases[] = {
      {"a folder still to make", PrinterKind::Directory, (scratch / "new" / "deeper").string(), {}, ""},
      {"a folder under a file", PrinterKind::Directory, (scratch / "a-file" / "sub").string(), {}, "is not a folder"},
      {"a file to append to", PrinterKind::File, (scratch / "out.prn").string(), {}, ""},
      {"a file in no folder", PrinterKind::File, (scratch / "none" / "out.prn").string(), {}, "cannot open"},
      {"a folder as the file", PrinterKind::File, scratch.string(), {}, "cannot open"},
      {"lp missing", PrinterKind::Lp, "", {}, "lp is not installed"},
      {"lp without lpstat to ask", PrinterKind::Lp, "", {{"lp", "exit 0"}}, ""},
      {"a queue that takes jobs", PrinterKind::Lp, "q", {{"lp", "exit 0"}, {"lpstat", accepting}}, ""},
      {"a queue that refuses jobs",
       PrinterKind::Lp,
       "q",
       {{"lp", "exit 0"}, {"lpstat", "echo \"$2 not accepting requests since Mon 01 Jan 2026 -\"; echo '\tpaused'"}},
       "does not take jobs"},
      {"no such queue",
       PrinterKind::Lp,
       "q",
       {{"lp", "exit 0"}, {"lpstat", "echo 'lpstat: Invalid destination name in list \"q\".' >&2; exit 1"}},
       "Invalid destination name"},
      {"no default queue",
       PrinterKind::Lp,
       "",
       {{"lp", "exit 0"}, {"lpstat", "echo 'no system default destination'"}},
       "no default print queue"},
      {"the default queue", PrinterKind::Lp, "", {{"lp", "exit 0"}, {"lpstat", defaultOffice}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The index gives each case its own program folder. Declared before the machine, it also
    // outlives it.
    FakePrograms programs(std::string("destination-programs-") + std::to_string(&c - cases), c.programs);
    PrinterMachine m({c.kind, c.target});
    ::testing::internal::CaptureStderr();
    // Service 2 only reads the status and service 1 initialises the port; both must agree. A
    // destination that is not ready shows the I/O error bit alone.
    const std::uint8_t first = BiosPrinter(2, 0);
    const std::uint8_t initialised = BiosPrinter(1, 0);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, c.reason.empty() ? kReady : kPrinterIoError);
    EXPECT_EQ(initialised, first);
    if (c.reason.empty()) {
      EXPECT_EQ(told, "");
    } else {
      // Why, once, however often the status is read.
      EXPECT_TRUE(told.starts_with("logbook: the printer is not ready: ")) << told;
      EXPECT_NE(told.find(c.reason), std::string::npos) << told;
      // Two status calls were made, so a single newline shows that the reason was not repeated.
      EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    }
  }
  // The first case was answered "ready" for this path, and still nothing may have been created.
  EXPECT_FALSE(fs::exists(scratch / "new")) << "the readiness test makes no folder";
}

// Follows a printout through the fake lp. The script copies the PDF only if queue and title arrive
// as expected, so the copy also proves the arguments.
TEST(PrinterPort, APrintQueueGetsThePrintoutAsOnePdf) {
  // Must come before the programs, because the script's text takes in the current directory, where
  // the copy is to land.
  testing_support::ScratchDir scratch(testing_support::ScratchDir::kEnter);
  FakePrograms programs(
      "spool-ok-programs",
      {{"lp", "for a; do last=$a; done; [ \"$1 $2 $3 $4\" = '-d q -t บันทึก: 5' ] && /bin/cp \"$last\" \"" +
                  fs::current_path().string() + "/spooled.pdf\""},
       {"lpstat", "echo \"$2 accepting requests\""}});
  PrinterMachine m({PrinterKind::Lp, "q"});
  std::vector<std::pair<std::string, std::string>> notices;
  SetPrintoutNotifier(
      [&](const std::string& summary, const std::string& body) { notices.emplace_back(summary, body); });
  ::testing::internal::CaptureStderr();
  BeginPrintout("บันทึก: 5");
  PrintBytes("\x1bL\x02\x00\xff\xff");
  EndPrintout();
  // Told as a printout into a folder is: one line, and a notice.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "logbook: printout sent to the queue q as \"บันทึก: 5\"\n");
  EXPECT_EQ(ReadAll("spooled.pdf").substr(0, 4), "%PDF");
  // A job that the queue took leaves no copy in the folder; only a refused one is kept there.
  EXPECT_FALSE(fs::exists("PRINTOUT"));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, "ส่งงานพิมพ์เข้าคิวเครื่องพิมพ์แล้ว");
  EXPECT_EQ(notices[0].second, "คิว q: บันทึก: 5");
  SetPrintoutNotifier(nullptr);
}

// When lp fails, the printout falls back to files in PRINTOUT, and a single line holds both lp's
// own message and the place of the files.
TEST(PrinterPort, APrintoutTheQueueRefusesIsKeptAndToldInOneLine) {
  testing_support::ScratchDir scratch(testing_support::ScratchDir::kEnter);
  FakePrograms programs("spool-refused-programs", {{"lp", "echo 'lp: Unable to connect to the printer' >&2; exit 1"},
                                                   {"lpstat", "echo \"$2 accepting requests\""}});
  PrinterMachine m({PrinterKind::Lp, "q"});
  ::testing::internal::CaptureStderr();
  BeginPrintout();
  PrintBytes("bytes");
  // The device write only collects bytes here. The queue is tried at EndPrintout, so its refusal
  // cannot show in this result.
  EXPECT_EQ(DeviceWrite("+feed"), 0) << "the bytes went out; only the queue refused them";
  EndPrintout();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "logbook: the printout did not reach the print queue (lp ended with status 1: lp: Unable to connect to "
            "the printer); kept in PRINTOUT: printout-0001.prn, .png, .pdf\n");
  EXPECT_EQ(ReadAll("PRINTOUT/printout-0001.prn"), "bytes+feed");
}

TEST(PrinterPort, APrintoutInAFolderSaysWhereItWent) {
  fs::path dir = FreshDir("printouts-told");
  PrinterMachine m({PrinterKind::Directory, dir.string()});
  std::vector<std::pair<std::string, std::string>> notices;
  SetPrintoutNotifier(
      [&](const std::string& summary, const std::string& body) { notices.emplace_back(summary, body); });
  ::testing::internal::CaptureStderr();
  BeginPrintout();
  PrintBytes("x");
  EndPrintout();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "logbook: printout saved in " + dir.string() + ": printout-0001.prn, .png, .pdf\n");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].first, "บันทึกงานพิมพ์ไว้แล้ว");
  // The notice gives the full path of the PDF, while the stderr line names the folder as it was
  // set.
  EXPECT_EQ(notices[0].second, fs::absolute(dir / "printout-0001.pdf").string());
}

// No file may grow past `bytes` while it lives, as on a disk that is full there: a
// write beyond fails with EFBIG rather than ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Exceeding the limit sends SIGXFSZ, which by default ends the process. It is ignored before
    // the limit is set, so that a write simply fails.
    signal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Only the soft limit is lowered; an ordinary process could not raise a lowered hard limit
    // again.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // The limit goes first, then the signal handler, so there is no moment when the limit holds
    // and the signal can end the process.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit saved_{};
  void (*signal_)(int) = nullptr;
};

// Gives a printout of 3000 bytes a file limit of 1000, once for each kind of sink. The folder must
// end up empty, and the appended file must hold just the "old|" it had before.
TEST(PrinterPort, APrintoutTheDiskCannotHoldLeavesNothingCutShortAndIsTold) {
  const std::string printout(3000, 'p');
  struct Case {
    const char* name;
    PrinterKind kind;
  } cases[] = {{"folder", PrinterKind::Directory}, {"file", PrinterKind::File}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir(c.kind == PrinterKind::File ? "full-file" : "full-folder");
    fs::create_directories(dir);
    const fs::path file = dir / "lpt1.prn";
    if (c.kind == PrinterKind::File) std::ofstream(file) << "old|";
    PrinterMachine m({c.kind, c.kind == PrinterKind::File ? file.string() : dir.string()});
    std::vector<std::string> notices;
    SetPrintoutNotifier([&](const std::string& summary, const std::string&) { notices.push_back(summary); });
    ::testing::internal::CaptureStderr();
    {
      // Lives only in this inner block, so the second printout below has no limit.
      FileSizeLimit full(1000);
      BeginPrintout();
      PrintBytes(printout);
      EndPrintout();
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("logbook: the printout could not be saved: cannot write "), std::string::npos) << told;
    EXPECT_EQ(notices, std::vector<std::string>{"เก็บงานพิมพ์ไม่ได้"});
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
    if (c.kind == PrinterKind::File) {
      EXPECT_EQ(left, std::vector<std::string>{"lpt1.prn"});
      EXPECT_EQ(ReadAll(file), "old|") << "cut back to what it held";
    } else {
      EXPECT_EQ(left, std::vector<std::string>{}) << "neither the printout nor its temporary is left";
    }
    // The next printout, with room for it, is whole.
    ::testing::internal::CaptureStderr();
    BeginPrintout();
    PrintBytes("next");
    EndPrintout();
    ::testing::internal::GetCapturedStderr();
    // The failed printout used up no number: the next one in the folder is still 0001. In the file
    // it follows "old|" directly.
    EXPECT_EQ(ReadAll(c.kind == PrinterKind::File ? file : dir / "printout-0001.prn"),
              c.kind == PrinterKind::File ? "old|next" : "next");
  }
}

// A printout that cannot get its memory is told like one the disk refused, and the
// program goes on; the raw bytes, small, are kept whole when they could be taken.
TEST(PrinterPort, APrintoutWithoutItsMemoryIsToldAndNothingIsLeftHalfMade) {
  // The printout is 645 bytes: a 4-byte command, 640 columns and a newline. A limit of 1048576
  // lets the bytes through but not the drawing, so the .prn file is kept. A limit of 512 is too
  // small for the bytes themselves, so nothing is saved.
  struct Case {
    const char* name;
    std::size_t largestBytes;
    std::vector<std::string> left;  // in the folder afterwards
    std::string told;               // the stderr line, from its start
    const char* notice;
  } cases[] = {
      {"no memory to draw the paper",
       1 << 20,
       {"printout-0001.prn"},
       "logbook: printout picture missing: cannot draw ",
       "บันทึกงานพิมพ์ไว้แล้ว"},
      {"no memory for the bytes",
       512,
       {},
       "logbook: the printout could not be saved: not enough memory\n",
       "เก็บงานพิมพ์ไม่ได้"},
  };
  // The count bytes 0x80 and 0x02 mean 128 + 2 * 256 = 640 columns. The string is built before any
  // limit applies, so its own memory is not refused.
  const std::string printout = std::string("\x1bL\x80\x02") + std::string(640, '\xff') + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = FreshDir("no-memory");
    fs::create_directories(dir);
    PrinterMachine m({PrinterKind::Directory, dir.string()});
    std::vector<std::string> notices;
    SetPrintoutNotifier([&](const std::string& summary, const std::string&) { notices.push_back(summary); });
    ::testing::internal::CaptureStderr();
    {
      testing_support::AllocationLimit limit(c.largestBytes);
      BeginPrintout();
      PrintBytes(printout);
      // The lack of memory must be dealt with inside EndPrintout and not reach its caller as an
      // exception.
      EXPECT_NO_THROW(EndPrintout());
    }
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(told.substr(0, c.told.size()), c.told) << told;
    // A missing picture still counts as a saved printout, so the first case expects the notice of
    // success.
    EXPECT_EQ(notices, std::vector<std::string>{c.notice});
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, c.left);
    if (!c.left.empty()) {
      EXPECT_EQ(ReadAll(dir / c.left[0]), printout);
    }
  }
}

// The folder is not made, so both pictures fail. One failure must not keep the other from being
// tried, and the PNG is reported before the PDF.
TEST(PrinterPort, PicturesThatCannotBeWrittenAreEachALine) {
  const std::vector<std::string> failures =
      RenderPrintout(std::vector<std::uint8_t>{'x'}, (FreshDir("no-pictures") / "printout-0001").string());
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("printout-0001.png"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("printout-0001.pdf"), std::string::npos) << failures[1];
  for (const std::string& line : failures) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

TEST(DesktopNotice, GoesToNotifySendWhereASessionBusRuns) {
  const fs::path told = FreshDir("notice") += ".txt";
  // The arguments go to a .part file that is then renamed, so the awaited name appears only once
  // its content is complete.
  FakePrograms programs("notice-programs", {{"notify-send", "echo \"$@\" > \"" + told.string() + ".part\"; /bin/mv \"" +
                                                                told.string() + ".part\" \"" + told.string() + "\""}});
  // Nothing listens at this address and nothing needs to: the fake notify-send never connects to
  // it.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
  NotifyDesktop("บันทึกงานพิมพ์ไว้แล้ว", "/home/u/PRINTOUT/printout-0001.pdf");
  // NotifyDesktop may return before the script has finished, so the test polls every 10 ms for up
  // to 5 seconds.
  for (int i = 0; i < 500 && !fs::exists(told); ++i) usleep(10000);
  EXPECT_EQ(ReadAll(told),
            "--app-name=logbook --icon=logbook --hint=string:desktop-entry:logbook -- บันทึกงานพิมพ์ไว้แล้ว "
            "/home/u/PRINTOUT/printout-0001.pdf\n");
}

TEST(PrinterPort, PrintoutFilesAreNeverWrittenThroughALink) {
  fs::path dir = FreshDir("printout-links");
  fs::create_directories(dir / "out");
  const fs::path letter = dir / "letter.txt";
  auto plant = [&](const std::string& name) {
    std::ofstream(letter) << "Dear reader";
    // create_symlink fails on a name that exists, and the first round below leaves a real PDF
    // under the name that the second needs.
    fs::remove(dir / "out" / name);
    fs::create_symlink(letter, dir / "out" / name);
  };
  const std::vector<std::uint8_t> bytes = {'\x1b', 'L', '\r', '\n'};
  // A link among the printouts moves the printout on to the next number.
  plant("printout-0007.prn");
  {
    // The link counts as printout 7, so the bytes go to 8 without any failure.
    const SavedPrintout saved = SavePrintout(bytes, (dir / "out").string());
    EXPECT_FALSE(saved.failure);
    EXPECT_EQ(ReadAll(letter), "Dear reader");
    EXPECT_TRUE(fs::is_symlink(dir / "out" / "printout-0007.prn"));
    EXPECT_EQ(ReadAll(dir / "out" / "printout-0008.prn"), "\x1bL\r\n");
  }
  // A picture's name taken by a link: that picture is missing and said so; the link stays.
  for (const char* planted : {"printout-0009.png", "printout-0009.pdf"}) {
    SCOPED_TRACE(planted);
    plant(planted);
    const std::vector<std::string> failures = RenderPrintout(bytes, (dir / "out" / "printout-0009").string());
    // One failure means that the other picture was still written.
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(ReadAll(letter), "Dear reader");
    EXPECT_TRUE(fs::is_symlink(dir / "out" / planted));
    // Frees the PNG name for the next round, which would otherwise report two failures instead of
    // one.
    fs::remove(dir / "out" / planted);
  }

  // file:PATH writes the path itself: a link there is a printer I/O error, not a way
  // into the file it leads to.
  plant("lpt1.prn");
  {
    PrinterMachine m({PrinterKind::File, (dir / "out" / "lpt1.prn").string()});
    EXPECT_EQ(BiosPrinter(0, 0, 'x') & kPrinterIoError, kPrinterIoError);
    // ELOOP is what open gives for a link it was told not to follow.
    EXPECT_EQ(DeviceWrite("x"), ELOOP);
  }
  EXPECT_EQ(ReadAll(letter), "Dear reader");
}

TEST(PrinterPort, AFileSinkThatIsAFifoIsWrittenWhenReadAndRefusedAtOnceWhenNot) {
  fs::path dir = FreshDir("printfifo");
  fs::create_directories(dir);
  const fs::path fifo = dir / "printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    PrinterMachine m({PrinterKind::File, fifo.string()});
    // A FIFO opened for writing without waiting gives ENXIO as long as nobody has it open for
    // reading.
    EXPECT_EQ(DeviceWrite("x"), ENXIO);  // nobody reads: no wait, an error
  }
  // O_NONBLOCK lets the reading end open before there is a writer; a plain open would wait here
  // for ever.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    PrinterMachine m({PrinterKind::File, fifo.string()});
    EXPECT_EQ(DeviceWrite("abc"), 0);
  }
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::string(got, 3), "abc");
  close(reader);
}

TEST(PrinterPort, OnlyTheFirstPortHasAPrinter) {
  PrinterMachine m({PrinterKind::Lp, ""});
  // Port 1 is the second printer. It answers 0, the same as an offline one, although the setting
  // names a print queue.
  EXPECT_EQ(BiosPrinter(2, 1), 0);
}

// Numbers are padded with zeros to four digits, and longer ones are kept whole.
TEST(Printout, BaseNames) {
  EXPECT_EQ(PrintoutBaseName(7), "printout-0007");
  EXPECT_EQ(PrintoutBaseName(12345), "printout-12345");
}

}  // namespace
}  // namespace platform::printing
