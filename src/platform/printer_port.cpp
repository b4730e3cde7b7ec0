#include "platform/printer_port.h"

#include "platform/posix_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/per_machine.h"
#include "platform/printer/output.h"
#include "platform/printer/notice_texts.h"
#include "platform/printer/printout.h"
#include "platform/printout.h"

namespace platform {
namespace {

// Where a printout sent to the print queue is kept when the queue does not take it.
constexpr char kKeptPrintoutFolder[] = "PRINTOUT";

// The file of file:PATH, opened at the first byte and kept open.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { Close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Returns 0 or an errno. The path itself must be the file: a symbolic link there is
  // refused, so that the printer's bytes never land in a file it leads to. A printer
  // device or a FIFO is taken as well as a plain file, but never waited for.
  int Open(const std::string& path) {
    const int fd = posix::Open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
      close(fd);
      return EACCES;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    if (S_ISREG(info.st_mode)) oldLength_ = info.st_size;
    return 0;
  }
  // A write that fails cuts a plain file back to the length it had when opened: what
  // is there is whole printouts only.
  int Write(std::span<const std::uint8_t> bytes) {
    const int error = posix::WriteAll(fd_, bytes);
    // The write's error is the one to report; a cut back that fails too adds nothing.
    [[maybe_unused]] const int cut = error != 0 && oldLength_ ? ftruncate(fd_, *oldLength_) : 0;
    return error;
  }
  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    oldLength_.reset();
  }

 private:
  int fd_ = -1;
  std::optional<off_t> oldLength_;  // a plain file's length before this printout
};

struct PrinterState {
  std::vector<std::uint8_t> printout;  // the bytes of the printout under way
  AppendFile file;                     // file:PATH while a printout is under way
  int refusal = 0;                     // an errno: part of this printout was refused, so all of it is
  std::string refusedWhy;              // and why, for stderr
  PrintoutReceiver receiver;
  PrintoutNotifier notifier;
  std::string title;        // of the printout under way, for a print queue
  std::string toldProblem;  // the last reason for "not ready" written to stderr
};
PerMachine<PrinterState> printerState;

const PrinterSetting& Setting() { return CurrentMachine().config().printer; }

std::optional<std::string> FileProblem(const std::string& path) {
  // Non-blocking, so that a pipe nobody reads is "not ready" rather than a hang.
  AppendFile file;
  if (int error = file.Open(path); error != 0) return "cannot open " + path + ": " + std::strerror(error);
  return std::nullopt;
}

// Why the destination cannot take a printout now.
std::optional<std::string> DestinationProblem(const PrinterSetting& setting) {
  switch (setting.kind) {
    case PrinterKind::Directory: return FolderProblem(setting.target);
    case PrinterKind::File: return FileProblem(setting.target);
    case PrinterKind::Lp: return printer::PrintQueueProblem(setting.target);
    default: return std::nullopt;
  }
}

std::uint8_t Status(PrinterState& state, bool test_destination) {
  if (state.receiver) return kPrinterSelected | kPrinterNotBusy;
  const PrinterSetting& setting = Setting();
  switch (setting.kind) {
    case PrinterKind::Offline: return 0;
    case PrinterKind::NoPaper: return kPrinterSelected | kPrinterOutOfPaper;
    default: break;
  }
  if (!test_destination) return kPrinterSelected | kPrinterNotBusy;
  std::optional<std::string> problem = DestinationProblem(setting);
  if (!problem) {
    state.toldProblem.clear();
    return kPrinterSelected | kPrinterNotBusy;
  }
  if (*problem != state.toldProblem) WriteStderr("logbook: the printer is not ready: " + *problem + "\n");
  state.toldProblem = *problem;
  return kPrinterIoError;
}

// Takes bytes on a printer that is ready; returns 0 or an errno.
int Accept(std::span<const std::uint8_t> bytes) {
  PrinterState& state = printerState.Get();
  const PrinterSetting& setting = Setting();
  // Once part of a printout is refused, the rest is too: none of it is kept.
  if (state.refusal != 0) return state.refusal;
  if (state.receiver || setting.kind != PrinterKind::File) {
    try {
      state.printout.insert(state.printout.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
      state.refusal = ENOMEM;
      state.refusedWhy = printer::kNoMemory;
      state.printout.clear();
    }
    return state.refusal;
  }
  int error = state.file.IsOpen() ? 0 : state.file.Open(setting.target);
  if (error == 0) error = state.file.Write(bytes);
  if (error != 0) {
    state.file.Close();
    state.refusal = error;
    state.refusedWhy = "cannot write " + setting.target + ": " + std::strerror(error);
  }
  return error;
}

// A picture the printout wrote, not a link or another file that held its name.
bool IsOwnPicture(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

// "PRINTOUT: printout-0003.prn, .png, .pdf", naming only what was written.
std::string WhatWasSaved(const SavedPrintout& saved) {
  const std::filesystem::path base(saved.basePath);
  std::string what = base.parent_path().string() + ": " + base.filename().string() + ".prn";
  for (const char* extension : {".png", ".pdf"})
    if (IsOwnPicture(saved.basePath + extension)) what += std::string(", ") + extension;
  return what;
}

// The file a person opens to see the printout: the PDF, else the PNG, else the bytes.
std::string FileToOpen(const SavedPrintout& saved) {
  std::error_code error;
  for (const char* extension : {".pdf", ".png"}) {
    const std::string path = saved.basePath + extension;
    if (IsOwnPicture(path)) return std::filesystem::absolute(path, error).string();
  }
  return std::filesystem::absolute(saved.basePath + ".prn", error).string();
}

// Saves the printout in `folder` and says where it went in one line on stderr, after
// `lead` (why it went there) when there is one.
void Keep(PrinterState& state, std::span<const std::uint8_t> bytes, const std::string& folder, const std::string& lead,
          const std::string& summary) {
  const SavedPrintout saved = SavePrintout(bytes, folder);
  if (saved.failure) {
    WriteStderr("logbook: " + lead + (lead.empty() ? "" : "; ") + "the printout could not be saved: " + *saved.failure +
                "\n");
    if (state.notifier) state.notifier(std::string(printer::texts::kNotSaved), *saved.failure);
    return;
  }
  for (const std::string& failure : saved.pictureFailures)
    WriteStderr("logbook: printout picture missing: " + failure + "\n");
  WriteStderr("logbook: " + lead + (lead.empty() ? "printout saved in " : "; kept in ") + WhatWasSaved(saved) + "\n");
  if (state.notifier) state.notifier(summary, FileToOpen(saved));
}

void SendOn(PrinterState& state, std::span<const std::uint8_t> bytes) {
  const PrinterSetting& setting = Setting();
  if (setting.kind == PrinterKind::Directory) {
    Keep(state, bytes, setting.target, "", std::string(printer::texts::kSaved));
  } else if (setting.kind == PrinterKind::Lp) {
    const std::string title = state.title.empty() ? std::string(printer::texts::kJobTitle) : state.title;
    if (auto failure = printer::SpoolPrintout(bytes, setting.target, title)) {
      // The bytes went out as far as the program can tell; they are kept, not lost.
      Keep(state, bytes, kKeptPrintoutFolder, "the printout did not reach the print queue (" + *failure + ")",
           std::string(printer::texts::kNotPrintedKept));
      return;
    }
    const std::string queue = setting.target.empty() ? "the default queue" : "the queue " + setting.target;
    WriteStderr("logbook: printout sent to " + queue + " as \"" + title + "\"\n");
    if (state.notifier)
      state.notifier(std::string(printer::texts::kSentToQueue),
                     (setting.target.empty() ? std::string(printer::texts::kDefaultQueue)
                                             : std::string(printer::texts::kQueue) + " " + setting.target) +
                         ": " + title);
  }
}

void HandOver(PrinterState& state, std::vector<std::uint8_t> bytes) {
  if (state.receiver) return state.receiver(std::move(bytes));
  // A printout that cannot get its memory is one not kept; the program goes on.
  try {
    SendOn(state, bytes);
  } catch (const std::bad_alloc&) {
    WriteStderr(std::string("logbook: the printout could not be saved: ") + printer::kNoMemory + "\n");
    if (state.notifier) state.notifier(std::string(printer::texts::kNotSaved), printer::kNoMemory);
  }
}

}  // namespace

std::uint8_t BiosPrinter(std::uint8_t service, std::uint16_t port, std::uint8_t data) {
  if (port != 0) return 0;  // only the first port has a printer
  PrinterState& state = printerState.Get();
  // A byte printed is no time to ask the print system; the tests come first.
  std::uint8_t status = Status(state, service != 0);
  if (service == 0 && (status & kPrinterSelected) != 0 && (status & kPrinterOutOfPaper) == 0) {
    const std::uint8_t byte[1] = {data};
    if (Accept(byte) != 0) status |= kPrinterIoError;
  }
  return status;
}

int PrinterDeviceWrite(std::span<const std::uint8_t> bytes) {
  const PrinterSetting& setting = Setting();
  if (!printerState.Get().receiver) {
    if (setting.kind == PrinterKind::Offline) return ENXIO;
    if (setting.kind == PrinterKind::NoPaper) return ENOSPC;  // out of paper
  }
  return Accept(bytes);
}

void BeginPrintout(std::string title) {
  PrinterState& state = printerState.Get();
  if (!state.printout.empty() || state.file.IsOpen() || state.refusal != 0) EndPrintout();
  state.title = std::move(title);
  CurrentMachine().PresentNow();
}

void EndPrintout() {
  PrinterState& state = printerState.Get();
  state.file.Close();
  if (std::exchange(state.refusal, 0) != 0) {
    state.printout.clear();
    WriteStderr("logbook: the printout could not be saved: " + state.refusedWhy + "\n");
    if (state.notifier) state.notifier(std::string(printer::texts::kNotSaved), state.refusedWhy);
    return;
  }
  std::vector<std::uint8_t> bytes = std::move(state.printout);
  state.printout.clear();
  if (bytes.empty()) return;
  // A save or a spool takes a while; the picture on view must be the one shown then.
  CurrentMachine().PresentNow();
  HandOver(state, std::move(bytes));
}

void SetPrintoutReceiver(PrintoutReceiver receiver) { printerState.Get().receiver = std::move(receiver); }

void SetPrintoutNotifier(PrintoutNotifier notifier) { printerState.Get().notifier = std::move(notifier); }

}  // namespace platform
