#pragma once
// Where a finished printout goes: LOGBOOK_PRINTER's folder (numbered files), file
// (appended to) or print queue, and what is told about it on stderr and to the
// notifier.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/config.h"
#include "platform/printing/printing.h"

namespace platform::printing {

// The file of file:PATH, opened at the first byte and kept open.
class AppendFile {
 public:
  AppendFile() = default;
  ~AppendFile() { Close(); }
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Returns 0 or an errno. The path itself must be the file: a symbolic link there is
  // refused, so that the printer's bytes never land in a file it leads to. A printer
  // device or a FIFO is taken as well as a plain file, but never waited for.
  int Open(const std::string& path);
  // A write that fails cuts a plain file back to the length it had when opened: what
  // is there is whole printouts only.
  int Write(std::span<const std::uint8_t> bytes);
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

 private:
  int fd_ = -1;
  std::optional<off_t> oldLength_;  // a plain file's length before this printout
};

// Why the destination cannot take a printout now; nothing when it can.
std::optional<std::string> DestinationProblem(const PrinterSetting& setting);

// Hands a whole printout to the folder or the print queue of `setting` (a job named
// `title`), and says where it went, or that it was not kept, in one line on stderr and
// to `notifier`. A queue that refuses it sends it to the folder PRINTOUT instead.
void Deliver(const PrinterSetting& setting, std::span<const std::uint8_t> bytes, const std::string& title,
             const PrintoutNotifier& notifier);

}  // namespace platform::printing
