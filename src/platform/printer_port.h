#pragma once
// The first parallel port as the BIOS drives it (interrupt 17h), and the DOS device
// "LPT1". Where their bytes go is LOGBOOK_PRINTER.

#include <cstdint>
#include <span>

namespace platform {

// Status bits of the BIOS printer service.
inline constexpr std::uint8_t kPrinterIoError = 0x08;
inline constexpr std::uint8_t kPrinterSelected = 0x10;
inline constexpr std::uint8_t kPrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t kPrinterNotBusy = 0x80;

// Service 0 prints `data`, 1 initialises the port, 2 reads the status; every service
// returns the status byte. Port 0 is the first printer port.
std::uint8_t BiosPrinter(std::uint8_t service, std::uint16_t port, std::uint8_t data = 0);

}  // namespace platform

namespace platform {

// The DOS device "LPT1" (opened once at start-up, raw mode): the bytes written to it
// follow the port's bytes on the same printer, and such a write ends a printout.
// Returns 0, or an errno when the printer cannot take the bytes.
int PrinterDeviceWrite(std::span<const std::uint8_t> bytes);

}  // namespace platform
