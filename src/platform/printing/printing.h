#pragma once
// The printer as the program sees it: the first parallel port as the BIOS drives it
// (interrupt 17h), the DOS device "LPT1", and the life of a printout from its first
// byte to its destination (LOGBOOK_PRINTER: a numbered folder, a file, the print
// queue). Everything else here (the virtual printer, its paper and the files of the
// paper, lp, notify-send) is private to this folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::printing {

// Status bits of the BIOS printer service.
inline constexpr std::uint8_t kPrinterIoError = 0x08;
inline constexpr std::uint8_t kPrinterSelected = 0x10;
inline constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t kPrinterNotBusy = 0x80;

// Service 0 prints `data`, 1 initialises the port, 2 reads the status; every service
// returns the status byte. Port 0 is the first printer port. The status tells the
// truth about the destination: one that cannot take a printout now (lp missing or
// refusing jobs, a folder that cannot be made or written, a file that cannot be
// opened) reports an I/O error, and says why once on stderr.
std::uint8_t BiosPrinter(std::uint8_t service, std::uint16_t port, std::uint8_t data = 0);

// The DOS device "LPT1" (opened once at start-up, raw mode): the DOS file layer hands
// it the bytes written there, which follow the port's bytes in the same printout.
// Returns 0, or an errno when the printer cannot take the bytes.
int PrinterDeviceWrite(std::span<const std::uint8_t> bytes);

// A printout is one unit: the program begins it before its first byte and ends it
// after its last, and what the port and "LPT1" took in between is that printout, handed
// whole to the destination at its end (one file, or one print job, per printout).
// Beginning one first shows the picture on view, since nothing else will while the
// printout goes out. Bytes sent outside a printout begin one of their own. `title`
// (UTF-8) names the job on a print queue.
void BeginPrintout(std::string title = {});
// A destination that fails now (a spool, a save) says so in one line on stderr, and a
// printout that did not reach the print queue is kept in the folder PRINTOUT.
void EndPrintout();

// Where finished printouts go instead of LOGBOOK_PRINTER's destination, for a caller
// that renders them itself; the port is then always ready. Empty: the setting again.
using PrintoutReceiver = std::function<void(std::vector<std::uint8_t> bytes)>;
void SetPrintoutReceiver(PrintoutReceiver receiver);

// Told where each printout kept in a folder went (a summary and the path), for a
// desktop notice; main installs one for the window.
using PrintoutNotifier = std::function<void(const std::string& summary, const std::string& body)>;
void SetPrintoutNotifier(PrintoutNotifier notifier);

// Shows a desktop notification through notify-send, without waiting for it; where
// there is no notify-send or no notification service nothing is shown.
void NotifyDesktop(const std::string& summary, const std::string& body);

// The sheet the virtual printer inks from `bytes`, written to `path` as a grey-scale
// PNG or an A4 PDF (what is at `path` is replaced). Nothing on success, or a line
// saying what went wrong.
enum class SheetFormat { Png, Pdf };
std::optional<std::string> WriteSheet(std::span<const std::uint8_t> bytes, const std::string& path, SheetFormat format);

}  // namespace platform::printing
