#pragma once
// Where a finished printout goes: the bytes one printout sent to the printer, from the
// first byte after the previous printout up to and including a write to "LPT1".

#include <cstdint>
#include <span>
#include <string>

namespace platform {

// The number the next printout in `directory` gets: one more than the highest
// printout-NNNN.prn/.png/.pdf already there (1 for none, or no directory).
int NextPrintoutNumber(const std::string& directory);

// Hands a finished printout over to the LOGBOOK_PRINTER destination: for dir:PATH it is
// saved as PATH/printout-NNNN.prn (NNNN = `number`, the directory made when missing).
// For lp it is kept nowhere yet. Returns 0, or the errno of a failed save.
int FinishPrintout(std::span<const std::uint8_t> bytes, int number);

// "printout-0007" for 7.
std::string PrintoutBaseName(int number);

}  // namespace platform
