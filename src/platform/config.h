#pragma once
// The LOGBOOK_* settings of the environment, read once at start-up.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video.h"

namespace platform {

// Flush is a file's flush to the disk, and the directory's after a rename to the name.
// Erase is the removal of the name.
enum class FileOp { Open, Create, Read, Write, Close, Flush, Erase };

// LOGBOOK_FAULTS: `count` operations `op` on file `name` fail with `errorNumber`,
// starting at the `first`-th such operation (the ones before it go through).
struct FaultRule {
  FileOp op = FileOp::Open;
  std::string name;  // as written; matched without regard to case
  int errorNumber = 0;
  int count = 1;
  int first = 1;
};

enum class PrinterKind { Directory, File, Lp, Offline, NoPaper };

struct PrinterSetting {
  PrinterKind kind = PrinterKind::Directory;
  std::string target = "PRINTOUT";  // directory, file or print queue ("" = default queue)
};

enum class VideoKind { Sdl, Headless };

struct Config {
  VideoKind video = VideoKind::Sdl;
  Adapter adapter = Adapter::Vga;
  std::optional<std::string> keysPath;
  std::string shotsDir = ".";
  std::optional<std::string> clockStart;  // "YYYY-MM-DD HH:MM:SS"
  std::optional<std::string> soundLogPath;
  PrinterSetting printer;
  std::optional<std::string> dataDir;
  std::vector<FaultRule> faults;
  std::optional<std::int64_t> diskFreeBytes;
  bool aspect4x3 = false;                       // LOGBOOK_ASPECT=4:3
  std::optional<std::string> backupDir;         // where the daily backups go
  std::optional<std::string> tracePresentPath;  // the window's trace of keys and pictures
  bool drawText = true;                         // LOGBOOK_TEXT=off: every screen without its text
};

// Thrown for a setting that cannot be read; the message names the variable and
// what it accepts.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using EnvLookup = std::function<const char*(const char* name)>;
Config ParseConfig(const EnvLookup& lookup);
// LOGBOOK_BACKUP_DIR alone, for logbook-tool, which reads none of the other settings.
std::optional<std::string> BackupDirSetting(const EnvLookup& lookup);

// "YYYY-MM-DD HH:MM:SS" as LOGBOOK_CLOCK gives it; nothing when it is not a real moment.
std::optional<LocalDateTime> ParseClockSetting(std::string_view text);

}  // namespace platform
