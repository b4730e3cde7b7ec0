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
enum class FileOp { Open, Create, Read, Write, Close, Flush };

// LOGBOOK_FAULTS: `count` operations `op` on file `name` fail with `error_number`,
// starting at the `first`-th such operation (the ones before it go through).
struct FaultRule {
  FileOp op = FileOp::Open;
  std::string name;  // as written; matched without regard to case
  int error_number = 0;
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
  std::optional<std::string> keys_path;
  std::string shots_dir = ".";
  std::optional<std::string> clock_start;  // "YYYY-MM-DD HH:MM:SS"
  std::optional<std::string> sound_log_path;
  PrinterSetting printer;
  std::optional<std::string> data_dir;
  std::vector<FaultRule> faults;
  std::optional<std::int64_t> disk_free_bytes;
  bool aspect_4_3 = false;  // LOGBOOK_ASPECT=4:3
};

// Thrown for a setting that cannot be read; the message names the variable and
// what it accepts.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using EnvLookup = std::function<const char*(const char* name)>;
Config ParseConfig(const EnvLookup& lookup);

// "YYYY-MM-DD HH:MM:SS" as LOGBOOK_CLOCK gives it; nothing when it is not a real moment.
std::optional<LocalDateTime> ParseClockSetting(std::string_view text);

}  // namespace platform
