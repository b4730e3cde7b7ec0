/*
 * Draws a printout's bytes on a Paper with PrintStream and passes it to the file writers.
 * RenderPrintout leaves its pictures on disk, while SpoolPrintout's PDF lasts only until the queue
 * has answered. Running out of memory while drawing becomes a failure line like the others.
 */
#include "platform/printer/printout.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "platform/printer/escp.h"
#include "platform/printer/output.h"

namespace platform::printer {

std::vector<std::string> RenderPrintout(std::span<const std::uint8_t> bytes,
                                        const std::string& base_path_without_extension) {
  std::vector<std::string> failures;
  try {
    Paper paper = PrintStream(bytes);
    if (auto failure = WritePng(paper, base_path_without_extension + ".png", Creation::NewOnly))
      failures.push_back(*failure);
    // Tried even when the PNG failed, so one printout can give two lines.
    if (auto failure = WritePdf(paper, base_path_without_extension + ".pdf", Creation::NewOnly))
      failures.push_back(*failure);
  } catch (const std::bad_alloc&) {
    // Each picture is written whole or removed before the next begins.
    failures.push_back("cannot draw " + base_path_without_extension + ": " + kNoMemory);
  }
  return failures;
}

std::optional<std::string> SpoolPrintout(std::span<const std::uint8_t> bytes, const std::string& queue,
                                         const std::string& title) {
  const char* tmp = getenv("TMPDIR");
  std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/logbook-printout-XXXXXX.pdf";
  std::vector<char> path(name.begin(), name.end());
  path.push_back('\0');
  // mkstemps fills in the X's in place, hence the writable copy; 4 is the length of ".pdf".
  int fd = mkstemps(path.data(), 4);
  if (fd < 0) return "cannot make a temporary file " + name + ": " + std::strerror(errno);
  close(fd);
  std::string pdf(path.data());

  std::optional<std::string> failure;
  try {
    // The file already exists, so this relies on the default ReplaceExisting; NewOnly would refuse
    // it.
    failure = WritePdf(PrintStream(bytes), pdf);
  } catch (const std::bad_alloc&) {
    failure = std::string("cannot draw the printout: ") + kNoMemory;
  }
  if (!failure) failure = SendToPrintQueue(pdf, queue, title);
  // SendToPrintQueue has waited for lp to end.
  unlink(pdf.c_str());
  return failure;
}

}  // namespace platform::printer
