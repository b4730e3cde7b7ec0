/*
 * Sends a finished printout to the configured printer: a print queue, a directory, or nowhere for
 * other kinds. For a directory, the number passed in is only a starting point, as FinishPrintout
 * moves on past names already taken. The raw bytes are written and closed first, and only then are
 * the pictures rendered beside them under the same base name. Problems come back as errno values,
 * with 0 for success.
 */
#include "platform/printout.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <string_view>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/printer/output.h"
#include "platform/printer/printout.h"

namespace platform {
namespace fs = std::filesystem;

std::string PrintoutBaseName(int number) {
  std::string digits = std::to_string(number);
  // Four digits is a minimum: 7 becomes 0007, while 12345 stays as it is.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return "printout-" + digits;
}

int NextPrintoutNumber(const std::string& directory) {
  int highest = 0;
  std::error_code error;
  // The error_code overloads keep a missing or unreadable directory from throwing; the scan just
  // ends.
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::string_view rest(name);
    if (!rest.starts_with("printout-")) continue;
    rest.remove_prefix(9);
    std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos) continue;
    std::string_view extension = rest.substr(dot);
    if (extension != ".prn" && extension != ".png" && extension != ".pdf") continue;
    int number = 0;
    auto [stop, failed] = std::from_chars(rest.data(), rest.data() + dot, number);
    // The whole part before the first dot must be a number that fits an int, so
    // "printout-0007-1.png" is skipped.
    if (failed == std::errc() && stop == rest.data() + dot && number > highest) highest = number;
  }
  return highest + 1;
}

int FinishPrintout(std::span<const std::uint8_t> bytes, int number) {
  const PrinterSetting& printer = CurrentMachine().config().printer;
  if (printer.kind == PrinterKind::Lp) {
    if (auto failure = printer::SpoolPrintout(bytes, printer.target)) {
      WriteStderr("logbook: the printout did not reach the print queue: " + *failure + "\n");
      return ENXIO;
    }
    return 0;
  }
  if (printer.kind != PrinterKind::Directory) return 0;
  std::error_code error;
  fs::create_directories(printer.target, error);
  if (error) return error.value();
  // Each file of a printout is made new, never through a link nor over a file that is
  // there: a name taken since the number was chosen moves the printout on to the next.
  int fd = -1;
  for (int tries = 0;; ++tries, ++number) {
    fd = printer::OpenForWriting((fs::path(printer.target) / (PrintoutBaseName(number) + ".prn")).string(),
                                 printer::Creation::NewOnly);
    if (fd >= 0) break;
    // Only a taken name is retried: starting at 7, the names up to 107 are tried before EEXIST is
    // returned.
    if (errno != EEXIST || tries == 100) return errno;
  }
  int failure = 0;
  for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a full disk, so the loop cannot spin without progress.
    if (n <= 0) failure = n < 0 ? errno : ENOSPC;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  // Closing can report a delayed write error; an earlier failure takes precedence.
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) return failure;
  // The raw bytes are kept whatever happens; the pictures of the paper come beside them.
  printer::RenderPrintout(bytes, (fs::path(printer.target) / PrintoutBaseName(number)).string());
  return 0;
}

}  // namespace platform
