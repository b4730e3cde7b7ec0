#pragma once
// What the printer port does with the bytes of one finished printout.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::printer {

// How a printout that could not get its memory is told.
inline constexpr char kNoMemory[] = "not enough memory";

// Writes the printout as BASE.png and BASE.pdf, each a new file: a name already taken
// (a link among them) is left as it is, and that picture is missing. Gives a line for
// each that could not be written (also when there is not the memory to draw them).
std::vector<std::string> RenderPrintout(std::span<const std::uint8_t> bytes,
                                        const std::string& base_path_without_extension);

// Prints the printout on a system print queue (the default one when `queue` is
// empty) as a job named `title`. Returns nothing on success, or what went wrong.
std::optional<std::string> SpoolPrintout(std::span<const std::uint8_t> bytes, const std::string& queue,
                                         const std::string& title);

}  // namespace platform::printer
