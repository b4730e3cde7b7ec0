#include "platform/printer_port.h"

#include <cerrno>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/machine.h"
#include "platform/per_machine.h"
#include "platform/printout.h"

namespace platform {
namespace {

struct PrinterState {
  std::vector<std::uint8_t> printout;  // bytes since the last finished printout
  std::unique_ptr<std::ofstream> file;  // file:PATH, opened at the first byte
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
  errno = 0;
  if (!state.file) state.file = std::make_unique<std::ofstream>(setting.target, std::ios::binary | std::ios::app);
  state.file->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  state.file->flush();
  if (!*state.file) {
    int error = errno != 0 ? errno : EIO;
    state.file.reset();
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
