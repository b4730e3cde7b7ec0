#pragma once
// The numbered folder: each finished printout kept in it as its raw bytes
// (printout-NNNN.prn) and the virtual printer's paper beside them (.png and .pdf).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::printing {

// The number the next printout in `directory` gets: one more than the highest
// printout-NNNN.prn/.png/.pdf already there (1 for none, or no directory).
int NextPrintoutNumber(const std::string& directory);

// Why a printout could not be saved in `directory` now: it is not a folder, or cannot
// be made or written into. Nothing when it can.
std::optional<std::string> FolderProblem(const std::string& directory);

struct SavedPrintout {
  std::string basePath;                      // DIRECTORY/printout-NNNN
  std::optional<std::string> failure;        // the raw bytes could not be saved
  std::vector<std::string> pictureFailures;  // a line for each picture not written
};

// Saves the printout under the next number, making the folder when missing.
SavedPrintout SavePrintout(std::span<const std::uint8_t> bytes, const std::string& directory);

// "printout-0007" for 7.
std::string PrintoutBaseName(int number);

}  // namespace platform::printing
