#include "platform/printing/printing.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/per_machine.h"
#include "platform/printing/private/destinations.h"
#include "platform/printing/private/notice_texts.h"
#include "platform/printing/private/paper_files.h"

namespace platform::printing {
namespace {

// A printout's life: the port and LPT1 gather its bytes from its beginning to its end,
// which hands them whole to the receiver or to the destination.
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
      state.refusedWhy = kNoMemory;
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

void HandOver(PrinterState& state, std::vector<std::uint8_t> bytes) {
  if (state.receiver) return state.receiver(std::move(bytes));
  Deliver(Setting(), bytes, state.title, state.notifier);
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
    if (state.notifier) state.notifier(std::string(texts::kNotSaved), state.refusedWhy);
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

}  // namespace platform::printing
