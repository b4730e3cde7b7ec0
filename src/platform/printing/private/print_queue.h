#pragma once
// The system's print queue, through lp and lpstat.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::printing {

// Hands a PDF to `lp`, to `queue` or, when it is empty, to the default destination, as
// a job named `title` (what the queue shows instead of the temporary file's name).
// Nothing on success, or a line saying what went wrong.
std::optional<std::string> SendToPrintQueue(const std::string& pdf_path, const std::string& queue,
                                            const std::string& title);

// Why a job for `queue` (the default one when empty) would not be printed now: lp is
// missing, or lpstat says there is no such queue, no default one, or that it refuses
// jobs. Nothing when it looks ready (or lpstat, the one to ask, is not installed).
std::optional<std::string> PrintQueueProblem(const std::string& queue);

// Prints the printout on a system print queue (the default one when `queue` is
// empty) as a job named `title`, through a temporary PDF. Returns nothing on success,
// or what went wrong.
std::optional<std::string> SpoolPrintout(std::span<const std::uint8_t> bytes, const std::string& queue,
                                         const std::string& title);

}  // namespace platform::printing
