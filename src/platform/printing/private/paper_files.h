#pragma once
// A printed sheet as files: a grey-scale PNG and an A4 PDF.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/printing/private/paper.h"

namespace platform::printing {

// How a printout that could not get its memory is told.
inline constexpr char kNoMemory[] = "not enough memory";

// Each returns nothing on success, or a line saying what went wrong.

// How the file is made: in place of what the path leads to, or only as a new file,
// never through a link nor over an existing entry (which is then refused).
enum class Creation { ReplaceExisting, NewOnly };

// Grey-scale PNG at the render resolution.
std::optional<std::string> WritePng(const Paper& paper, const std::string& path,
                                    Creation creation = Creation::ReplaceExisting);

// One A4 page with the sheet at its real size.
std::optional<std::string> WritePdf(const Paper& paper, const std::string& path,
                                    Creation creation = Creation::ReplaceExisting);

// Opens PATH for writing as `creation` says; the descriptor, or -1 with errno set.
int OpenForWriting(const std::string& path, Creation creation);

// Writes the printout as BASE.png and BASE.pdf, each a new file: a name already taken
// (a link among them) is left as it is, and that picture is missing. Gives a line for
// each that could not be written (also when there is not the memory to draw them).
std::vector<std::string> RenderPrintout(std::span<const std::uint8_t> bytes,
                                        const std::string& base_path_without_extension);

}  // namespace platform::printing
