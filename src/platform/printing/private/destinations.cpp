#include "platform/printing/private/destinations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/console.h"
#include "platform/posix_io.h"
#include "platform/printing/private/notice_texts.h"
#include "platform/printing/private/numbered_folder.h"
#include "platform/printing/private/paper_files.h"
#include "platform/printing/private/print_queue.h"

namespace platform::printing {

int AppendFile::Open(const std::string& path) {
  const int fd = posix::Open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
    close(fd);
    return EACCES;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  if (S_ISREG(info.st_mode)) oldLength_ = info.st_size;
  return 0;
}

int AppendFile::Write(std::span<const std::uint8_t> bytes) {
  const int error = posix::WriteAll(fd_, bytes);
  // The write's error is the one to report; a cut back that fails too adds nothing.
  [[maybe_unused]] const int cut = error != 0 && oldLength_ ? ftruncate(fd_, *oldLength_) : 0;
  return error;
}

void AppendFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  oldLength_.reset();
}

namespace {

// Where a printout sent to the print queue is kept when the queue does not take it.
constexpr char kKeptPrintoutFolder[] = "PRINTOUT";

// A picture the printout wrote, not a link or another file that held its name.
bool IsOwnPicture(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error));
}

// "PRINTOUT: printout-0003.prn, .png, .pdf", naming only what was written.
std::string WhatWasSaved(const SavedPrintout& saved) {
  const std::filesystem::path base(saved.basePath);
  std::string what = base.parent_path().string() + ": " + base.filename().string() + ".prn";
  for (const char* extension : {".png", ".pdf"})
    if (IsOwnPicture(saved.basePath + extension)) what += std::string(", ") + extension;
  return what;
}

// The file a person opens to see the printout: the PDF, else the PNG, else the bytes.
std::string FileToOpen(const SavedPrintout& saved) {
  std::error_code error;
  for (const char* extension : {".pdf", ".png"}) {
    const std::string path = saved.basePath + extension;
    if (IsOwnPicture(path)) return std::filesystem::absolute(path, error).string();
  }
  return std::filesystem::absolute(saved.basePath + ".prn", error).string();
}

// Saves the printout in `folder` and says where it went in one line on stderr, after
// `lead` (why it went there) when there is one.
void Keep(const PrintoutNotifier& notifier, std::span<const std::uint8_t> bytes, const std::string& folder,
          const std::string& lead, const std::string& summary) {
  const SavedPrintout saved = SavePrintout(bytes, folder);
  if (saved.failure) {
    WriteStderr("logbook: " + lead + (lead.empty() ? "" : "; ") + "the printout could not be saved: " + *saved.failure +
                "\n");
    if (notifier) notifier(std::string(texts::kNotSaved), *saved.failure);
    return;
  }
  for (const std::string& failure : saved.pictureFailures)
    WriteStderr("logbook: printout picture missing: " + failure + "\n");
  WriteStderr("logbook: " + lead + (lead.empty() ? "printout saved in " : "; kept in ") + WhatWasSaved(saved) + "\n");
  if (notifier) notifier(summary, FileToOpen(saved));
}

void SendOn(const PrinterSetting& setting, std::span<const std::uint8_t> bytes, const std::string& jobTitle,
            const PrintoutNotifier& notifier) {
  if (setting.kind == PrinterKind::Directory) {
    Keep(notifier, bytes, setting.target, "", std::string(texts::kSaved));
  } else if (setting.kind == PrinterKind::Lp) {
    const std::string title = jobTitle.empty() ? std::string(texts::kJobTitle) : jobTitle;
    if (auto failure = SpoolPrintout(bytes, setting.target, title)) {
      // The bytes went out as far as the program can tell; they are kept, not lost.
      Keep(notifier, bytes, kKeptPrintoutFolder, "the printout did not reach the print queue (" + *failure + ")",
           std::string(texts::kNotPrintedKept));
      return;
    }
    const std::string queue = setting.target.empty() ? "the default queue" : "the queue " + setting.target;
    WriteStderr("logbook: printout sent to " + queue + " as \"" + title + "\"\n");
    if (notifier)
      notifier(std::string(texts::kSentToQueue),
               (setting.target.empty() ? std::string(texts::kDefaultQueue)
                                       : std::string(texts::kQueue) + " " + setting.target) +
                   ": " + title);
  }
}

}  // namespace

std::optional<std::string> FileProblem(const std::string& path) {
  // Non-blocking, so that a pipe nobody reads is "not ready" rather than a hang.
  AppendFile file;
  if (int error = file.Open(path); error != 0) return "cannot open " + path + ": " + std::strerror(error);
  return std::nullopt;
}

std::optional<std::string> DestinationProblem(const PrinterSetting& setting) {
  switch (setting.kind) {
    case PrinterKind::Directory: return FolderProblem(setting.target);
    case PrinterKind::File: return FileProblem(setting.target);
    case PrinterKind::Lp: return PrintQueueProblem(setting.target);
    default: return std::nullopt;
  }
}

void Deliver(const PrinterSetting& setting, std::span<const std::uint8_t> bytes, const std::string& title,
             const PrintoutNotifier& notifier) {
  // A printout that cannot get its memory is one not kept; the program goes on.
  try {
    SendOn(setting, bytes, title, notifier);
  } catch (const std::bad_alloc&) {
    WriteStderr(std::string("logbook: the printout could not be saved: ") + kNoMemory + "\n");
    if (notifier) notifier(std::string(texts::kNotSaved), kNoMemory);
  }
}

}  // namespace platform::printing
