#pragma once
// The bit-image hard copy of the active page on a 9-pin printer, and the printer
// readiness test.

#include <cstdint>
#include <span>

#include "platform/dos_file.h"

namespace printer {

// Opens the device "LPT1" for output in raw mode for the whole run.
void OpenPrinterDevice();
// The device opened by OpenPrinterDevice.
platform::DosFile& PrinterDevice();

void HardCopy(int firstBand, int bottomRows);
void PrintBand(int band);
std::uint8_t ColumnByte(int x, int band);
void PrinterPutByte(std::uint8_t b);
// Service 1 initialises the port (with its waits), 2 reads the status.
std::uint8_t PrinterStatus(int service, int printerNumber);
// True when the printer is ready; false when the user cancelled.
bool WaitPrinterReady(int printerNumber);

}  // namespace printer
