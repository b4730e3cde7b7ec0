/*
 * Drives the emulated printer by its two entrances, BiosPrinter for one byte at a time and
 * PrinterDeviceWrite for a block, and checks what reaches the sink. Each test installs a machine
 * with one printer setting, and both entrances then work on that machine's printer. BiosPrinter
 * answers with status bits, the device write with 0 or an errno value. With a folder as the sink,
 * a device write also ends the printout and has its files made.
 */
#include "platform/printer_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/printout.h"
#include "support/test_machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Installs a machine with the given printer for the lifetime of the object. Tests put it in an
// inner block when the same sink must be met by a fresh machine.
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
  // Declared after machine_, so it is built on a finished machine and destroyed before it.
  MachineScope scope_;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Removes what an earlier run left but does not create the folder, so that tests can check when
// the printer code makes it.
fs::path FreshDir(const char* name) {
  fs::path dir = fs::path(::testing::TempDir()) / name;
  fs::remove_all(dir);
  return dir;
}

// The cast goes through an unsigned byte so that values above 127 are not sign-extended.
void PrintBytes(std::string_view bytes) {
  for (char c : bytes) BiosPrinter(0, 0, static_cast<std::uint8_t>(c));
}

int DeviceWrite(std::string_view bytes) {
  return PrinterDeviceWrite(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The same state shows in two forms: no paper is the out-of-paper bit for the BIOS call and ENOSPC
// for the device write, offline is 0 and ENXIO.
TEST(PrinterPort, StatusFollowsTheSetting) {
  struct Case {
    PrinterKind kind;
    std::string target;
    std::uint8_t status;
    int device_error;
  } cases[] = {
      {PrinterKind::File, (FreshDir("status-sink") += ".prn").string(), kPrinterSelected | kPrinterNotBusy, 0},
      {PrinterKind::Offline, "", 0, ENXIO},
      {PrinterKind::NoPaper, "", kPrinterSelected | kPrinterOutOfPaper, ENOSPC},
  };
  for (const auto& c : cases) {
    PrinterMachine m({c.kind, c.target});
    // Services 0, 1 and 2 must all report the same status, whether or not they print.
    for (std::uint8_t service : {0, 1, 2}) EXPECT_EQ(BiosPrinter(service, 0, 'x'), c.status);
    EXPECT_EQ(DeviceWrite("\f"), c.device_error);
  }
}

TEST(PrinterPort, DirectorySinkSavesEachPrintoutNumberedAfterTheHighest) {
  fs::path dir = FreshDir("printouts");
  {
    PrinterMachine m({PrinterKind::Directory, dir.string()});
    PrintBytes("\x1bL");
    EXPECT_FALSE(fs::exists(dir));  // made only when a printout is finished
    EXPECT_EQ(DeviceWrite("\r\n"), 0);
    EXPECT_EQ(ReadAll(dir / "printout-0001.prn"), "\x1bL\r\n");
    // The paper's pictures come beside the raw bytes.
    EXPECT_TRUE(fs::exists(dir / "printout-0001.png"));
    EXPECT_EQ(ReadAll(dir / "printout-0001.pdf").substr(0, 4), "%PDF");
  }
  // A picture alone is enough to take its number, so the next printout is 42. The .txt file does
  // not count, or the next would be 100.
  std::ofstream(dir / "printout-0041.pdf") << "%PDF";
  std::ofstream(dir / "printout-0099.txt") << "not one of ours";
  PrinterMachine m({PrinterKind::Directory, dir.string()});
  PrintBytes("AB");
  // This write ends the printout begun by "AB", so "D" below starts a new file, number 43.
  EXPECT_EQ(DeviceWrite("C"), 0);
  PrintBytes("D");
  EXPECT_EQ(DeviceWrite("E"), 0);
  EXPECT_EQ(ReadAll(dir / "printout-0042.prn"), "ABC");
  EXPECT_EQ(ReadAll(dir / "printout-0043.prn"), "DE");
}

TEST(PrinterPort, FileSinkAppendsEveryByte) {
  fs::path dir = FreshDir("printfile");
  fs::create_directories(dir);
  fs::path file = dir / "lpt1.prn";
  std::ofstream(file) << "old|";
  PrinterMachine m({PrinterKind::File, file.string()});
  PrintBytes("xy");
  EXPECT_EQ(ReadAll(file), "old|xy");
  EXPECT_EQ(DeviceWrite("z"), 0);
  EXPECT_EQ(ReadAll(file), "old|xyz");
}

TEST(PrinterPort, AFileThatCannotBeWrittenIsAnIoError) {
  fs::path dir = FreshDir("printfile-missing");
  PrinterMachine m({PrinterKind::File, (dir / "no" / "such.prn").string()});
  EXPECT_EQ(BiosPrinter(0, 0, 'x') & kPrinterIoError, kPrinterIoError);
  EXPECT_NE(DeviceWrite("x"), 0);
}

TEST(PrinterPort, PrintoutFilesAreNeverWrittenThroughALink) {
  fs::path dir = FreshDir("printout-links");
  fs::create_directories(dir / "out");
  const fs::path letter = dir / "letter.txt";
  // Rewrites the letter before each case, then clears the name first because create_symlink fails
  // on an existing one.
  auto plant = [&](const std::string& name) {
    std::ofstream(letter) << "Dear reader";
    fs::remove(dir / "out" / name);
    fs::create_symlink(letter, dir / "out" / name);
  };
  const std::vector<std::uint8_t> bytes = {'\x1b', 'L', '\r', '\n'};
  struct Case {
    const char* planted;  // a link to the letter under this name
    const char* prn;      // where the raw bytes must land
  } cases[] = {
      {"printout-0007.prn", "printout-0008.prn"},  // a name taken moves the printout on
      {"printout-0007.png", "printout-0007.prn"},  // a picture's name taken: that picture is missing
      {"printout-0007.pdf", "printout-0007.prn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.planted);
    for (const auto& entry : fs::directory_iterator(dir / "out")) fs::remove(entry.path());
    plant(c.planted);
    PrinterMachine m({PrinterKind::Directory, (dir / "out").string()});
    EXPECT_EQ(FinishPrintout(bytes, 7), 0);
    EXPECT_EQ(ReadAll(letter), "Dear reader");
    EXPECT_TRUE(fs::is_symlink(dir / "out" / c.planted));
    EXPECT_EQ(ReadAll(dir / "out" / c.prn), "\x1bL\r\n");
  }

  // file:PATH writes the path itself: a link there is a printer I/O error, not a way
  // into the file it leads to.
  plant("lpt1.prn");
  {
    PrinterMachine m({PrinterKind::File, (dir / "out" / "lpt1.prn").string()});
    EXPECT_EQ(BiosPrinter(0, 0, 'x') & kPrinterIoError, kPrinterIoError);
    // ELOOP is the error open gives for a link it was told not to follow.
    EXPECT_EQ(DeviceWrite("x"), ELOOP);
  }
  EXPECT_EQ(ReadAll(letter), "Dear reader");
}

// Opening a FIFO for writing without waiting fails with ENXIO while it has no reader, which is the
// error expected first.
TEST(PrinterPort, AFileSinkThatIsAFifoIsWrittenWhenReadAndRefusedAtOnceWhenNot) {
  fs::path dir = FreshDir("printfifo");
  fs::create_directories(dir);
  const fs::path fifo = dir / "printer";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    PrinterMachine m({PrinterKind::File, fifo.string()});
    EXPECT_EQ(DeviceWrite("x"), ENXIO);  // nobody reads: no wait, an error
  }
  // Without O_NONBLOCK this open would itself wait for a writer and the test would hang.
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

// The second argument is the port, counted from 0, so 1 asks for the second printer and gets no
// status bits.
TEST(PrinterPort, OnlyTheFirstPortHasAPrinter) {
  PrinterMachine m({PrinterKind::Lp, ""});
  EXPECT_EQ(BiosPrinter(2, 1), 0);
}

TEST(Printout, BaseNames) {
  EXPECT_EQ(PrintoutBaseName(7), "printout-0007");
  EXPECT_EQ(PrintoutBaseName(12345), "printout-12345");
}

}  // namespace
}  // namespace platform
