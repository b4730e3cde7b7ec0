#pragma once
// A printed sheet as files, and on the system's printer.

#include <optional>
#include <string>

#include "platform/printer/paper.h"

namespace platform::printer {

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

// Hands a PDF to `lp`, to `queue` or, when it is empty, to the default destination, as
// a job named `title` (what the queue shows instead of the temporary file's name).
std::optional<std::string> SendToPrintQueue(const std::string& pdf_path, const std::string& queue,
                                            const std::string& title);

// Why a job for `queue` (the default one when empty) would not be printed now: lp is
// missing, or lpstat says there is no such queue, no default one, or that it refuses
// jobs. Nothing when it looks ready (or lpstat, the one to ask, is not installed).
std::optional<std::string> PrintQueueProblem(const std::string& queue);

// Shows a desktop notification through notify-send, without waiting for it; where
// there is no notify-send or no notification service nothing is shown.
void NotifyDesktop(const std::string& summary, const std::string& body);

}  // namespace platform::printer
