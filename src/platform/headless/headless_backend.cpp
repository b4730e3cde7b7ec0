#include "platform/headless/headless_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/civil_time.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/png_file.h"
#include "platform/quit_signals.h"
#include "platform/wall_clock.h"

namespace platform::headless {
namespace {

// A key script is typed by hand or written by a test: a few megabytes is far more than
// any session, and the bound keeps a device or a runaway file from filling memory.
constexpr std::size_t kLargestKeyScriptBytes = 4 << 20;

// The whole script file; a FIFO, a device or a directory is refused rather than read,
// so that nothing can hang the start or read without end.
std::string ReadKeyScriptFile(const std::string& path) {
  const std::string lead = "logbook: LOGBOOK_KEYS: the key script " + path;
  int fd = -1;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw ProgramExit(2, lead + " cannot be read: " + std::strerror(errno));
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw ProgramExit(2, lead + " is not a regular file");
  }
  std::string text;
  std::array<char, 65536> chunk{};
  for (;;) {
    // One byte past the bound is enough to see that the file is too long.
    const std::size_t wanted = std::min(chunk.size(), kLargestKeyScriptBytes + 1 - text.size());
    const ssize_t n = read(fd, chunk.data(), wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      throw ProgramExit(2, lead + " cannot be read: " + std::strerror(error));
    }
    if (n == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(n));
    if (text.size() > kLargestKeyScriptBytes) {
      close(fd);
      throw ProgramExit(2, lead + " is larger than " + std::to_string(kLargestKeyScriptBytes >> 20) + " MiB");
    }
  }
  close(fd);
  return text;
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> script, LocalDateTime clock_start, std::string shots_dir)
    : script_(std::move(script)),
      start_local_us_(SecondsFromLocal(clock_start) * 1000000),
      shots_dir_(std::move(shots_dir)) {}

LocalDateTime HeadlessBackend::LocalNow() {
  return LocalFromMicros(start_local_us_ + static_cast<std::int64_t>(now_us_));
}

bool HeadlessBackend::QuitRequested() { return QuitSignalled(); }

void HeadlessBackend::Present(const VideoFrame& frame) {
  frame_width_ = frame.width;
  frame_height_ = frame.height;
  frame_pixels_.assign(frame.pixels.begin(), frame.pixels.end());
  frame_palette_ = frame.palette;
}

void HeadlessBackend::WriteShot(std::string_view name) {
  std::error_code ignored;
  std::filesystem::create_directories(shots_dir_, ignored);
  VideoFrame frame;
  frame.width = frame_width_;
  frame.height = frame_height_;
  frame.pixels = frame_pixels_;
  frame.palette = frame_palette_;
  std::string path = (std::filesystem::path(shots_dir_) / (std::string(name) + ".png")).string();
  std::string error = WriteFramePng(path, frame);
  if (!error.empty()) WriteStderr("logbook: screenshot not written: " + error + "\n");
}

void HeadlessBackend::EndOfScript() {
  WriteShot("final");
  throw ProgramExit(3, "key script ended");
}

std::optional<KeyEvent> HeadlessBackend::Look(bool take) {
  while (next_ < script_.size()) {
    const ScriptItem& item = script_[next_];
    switch (item.kind) {
      case ScriptItem::Kind::Shot:
        WriteShot(item.shot_name);
        ++next_;
        continue;
      case ScriptItem::Kind::Wait:
        if (!wait_until_us_) wait_until_us_ = now_us_ + std::uint64_t{item.wait_ms} * 1000;
        if (now_us_ < *wait_until_us_) {
          if (!take) {
            now_us_ += kPollUs;
            return std::nullopt;
          }
          now_us_ = *wait_until_us_;
        }
        wait_until_us_.reset();
        ++next_;
        continue;
      case ScriptItem::Kind::Key:
        if (take) ++next_;
        return item.key;
    }
  }
  if (take) EndOfScript();
  if (!ran_out_at_us_) ran_out_at_us_ = now_us_;
  now_us_ += kPollUs;
  if (now_us_ - *ran_out_at_us_ >= kIdleLimitUs) EndOfScript();
  return std::nullopt;
}

std::optional<KeyEvent> HeadlessBackend::PeekKey() { return Look(false); }
KeyEvent HeadlessBackend::TakeKey() { return *Look(true); }

std::unique_ptr<HeadlessBackend> MakeHeadlessBackend(std::string_view script, std::string_view source,
                                                     const Config& config) {
  std::optional<LocalDateTime> start;
  if (config.clock_start) start = ParseClockSetting(*config.clock_start);
  const LocalDateTime clock_start = start ? *start : LocalDateTimeAt({std::time(nullptr), 0});
  return std::make_unique<HeadlessBackend>(ParseKeyScript(script, source), clock_start, config.shots_dir);
}

std::unique_ptr<Backend> CreateHeadlessBackend(const Config& config) {
  std::string text;
  std::string source = "key script";
  if (config.keys_path) {
    source = *config.keys_path;
    text = ReadKeyScriptFile(source);
  }
  std::unique_ptr<Backend> backend;
  try {
    backend = MakeHeadlessBackend(text, source, config);
  } catch (const ScriptError& error) {
    throw ProgramExit(2, std::string("logbook: LOGBOOK_KEYS: ") + error.what());
  }
  InstallQuitSignals();
  return backend;
}

}  // namespace platform::headless
