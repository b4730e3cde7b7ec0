#include "platform/printer_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/machine.h"
#include "platform/per_machine.h"
#include "platform/printout.h"

namespace platform {
namespace {

// The file of file:PATH, opened at the first byte and kept open.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { Close(); }
  AppendFile(AppendFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  AppendFile& operator=(AppendFile&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  // Returns 0 or an errno. The path itself must be the file: a symbolic link there is
  // refused, so that the printer's bytes never land in a file it leads to. A printer
  // device or a FIFO is taken as well as a plain file, but never waited for.
  int Open(const std::string& path) {
    int fd = -1;
    do {
      fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
      close(fd);
      return EACCES;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_ = fd;
    return 0;
  }
  int Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n < 0 ? errno : ENOSPC;
      done += static_cast<std::size_t>(n);
    }
    return 0;
  }
  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct PrinterState {
  std::vector<std::uint8_t> printout;  // bytes since the last finished printout
  AppendFile file;                     // file:PATH
  int lp_printouts = 0;
};
PerMachine<PrinterState> printerState;

const PrinterSetting& Setting() { return CurrentMachine().config().printer; }

std::uint8_t Status(PrinterKind kind) {
  switch (kind) {
    case PrinterKind::Offline: return 0;
    case PrinterKind::NoPaper: return kPrinterSelected | kPrinterOutOfPaper;
    default: return kPrinterSelected | kPrinterNotBusy;
  }
}

// Takes bytes on a printer that is ready; returns 0 or an errno.
int Accept(std::span<const std::uint8_t> bytes) {
  const PrinterSetting& setting = Setting();
  PrinterState& state = printerState.Get();
  if (setting.kind != PrinterKind::File) {
    state.printout.insert(state.printout.end(), bytes.begin(), bytes.end());
    return 0;
  }
  if (!state.file.IsOpen()) {
    if (int error = state.file.Open(setting.target); error != 0) return error;
  }
  if (int error = state.file.Write(bytes); error != 0) {
    state.file.Close();
    return error;
  }
  return 0;
}

}  // namespace

std::uint8_t BiosPrinter(std::uint8_t service, std::uint16_t port, std::uint8_t data) {
  if (port != 0) return 0;  // only the first port has a printer
  const PrinterKind kind = Setting().kind;
  std::uint8_t status = Status(kind);
  if (service == 0 && kind != PrinterKind::Offline && kind != PrinterKind::NoPaper) {
    const std::uint8_t byte[1] = {data};
    if (Accept(byte) != 0) status |= kPrinterIoError;
  }
  return status;
}

int PrinterDeviceWrite(std::span<const std::uint8_t> bytes) {
  const PrinterSetting& setting = Setting();
  if (setting.kind == PrinterKind::Offline) return ENXIO;
  if (setting.kind == PrinterKind::NoPaper) return ENOSPC;  // out of paper
  if (int error = Accept(bytes); error != 0) return error;
  if (setting.kind == PrinterKind::File) return 0;
  PrinterState& state = printerState.Get();
  int number = setting.kind == PrinterKind::Directory ? NextPrintoutNumber(setting.target) : ++state.lp_printouts;
  std::vector<std::uint8_t> printout = std::move(state.printout);
  state.printout.clear();
  return FinishPrintout(printout, number);
}

}  // namespace platform
