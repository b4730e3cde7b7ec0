/*
 * Plays a parsed key script as the keyboard, against a virtual clock that moves only when the
 * program sleeps, polls without finding a key or blocks on a pause. Look serves both PeekKey and
 * TakeKey: it walks the script from next_, writing shots and serving waits until it meets a key or
 * the end. Present only keeps a copy of the picture, which a later shot writes out. A script that
 * has run out ends the run with an exception.
 */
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
#include "platform/posix_io.h"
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
  // Without O_NONBLOCK, opening a FIFO that has no writer would block here, before the check below
  // could refuse it.
  const int fd = platform::posix::Open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ProgramExit(2, lead + " cannot be read: " + std::strerror(errno));
  struct stat info {};
  // The check is made on the open descriptor, so it holds for the very file that is read.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw ProgramExit(2, lead + " is not a regular file");
  }
  std::string text;
  std::array<char, 65536> chunk{};
  for (;;) {
    // One byte past the bound is enough to see that the file is too long.
    const std::size_t wanted = std::min(chunk.size(), kLargestKeyScriptBytes + 1 - text.size());
    const ssize_t n = platform::posix::Read(fd, chunk.data(), wanted);
    if (n < 0) {
      // errno is saved first because close may change it.
      const int error = errno;
      close(fd);
      throw ProgramExit(2, lead + " cannot be read: " + std::strerror(error));
    }
    if (n == 0) break;
    text.append(chunk.data(), static_cast<std::size_t>(n));
    // Text that passes this test is at most the bound, so the next `wanted` is at least 1 and a
    // read of 0 can only mean the end of the file.
    if (text.size() > kLargestKeyScriptBytes) {
      close(fd);
      throw ProgramExit(2, lead + " is larger than " + std::to_string(kLargestKeyScriptBytes >> 20) + " MiB");
    }
  }
  close(fd);
  return text;
}

}  // namespace

HeadlessBackend::HeadlessBackend(std::vector<ScriptItem> script, LocalDateTime clockStart, std::string shotsDir)
    : script_(std::move(script)),
      startLocalUs_(SecondsFromLocal(clockStart) * 1000000),
      shotsDir_(std::move(shotsDir)) {}

LocalDateTime HeadlessBackend::LocalNow() { return LocalFromMicros(startLocalUs_ + static_cast<std::int64_t>(nowUs_)); }

bool HeadlessBackend::QuitRequested() { return QuitSignalled(); }

// The pixels are copied, so a shot taken later does not depend on the caller's frame.
void HeadlessBackend::Present(const VideoFrame& frame) {
  frameWidth_ = frame.width;
  frameHeight_ = frame.height;
  framePixels_.assign(frame.pixels.begin(), frame.pixels.end());
  framePalette_ = frame.palette;
}

void HeadlessBackend::WriteShot(std::string_view name) {
  std::error_code ignored;
  std::filesystem::create_directories(shotsDir_, ignored);
  VideoFrame frame;
  frame.width = frameWidth_;
  frame.height = frameHeight_;
  frame.pixels = framePixels_;
  frame.palette = framePalette_;
  std::string path = (std::filesystem::path(shotsDir_) / (std::string(name) + ".png")).string();
  std::string error = WriteFramePng(path, frame);
  // A failed shot costs a line on stderr but not the run; the script goes on with its next item.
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
        WriteShot(item.shotName);
        ++next_;
        continue;
      case ScriptItem::Kind::Wait:
        // The deadline is set once, when the wait is first met, so sleeps between polls count
        // towards it. A 1 ms wait met at time 0 ends at 1000: ten polls of 100 us find nothing and
        // the eleventh moves on.
        if (!waitUntilUs_) waitUntilUs_ = nowUs_ + std::uint64_t{item.waitMs} * 1000;
        if (nowUs_ < *waitUntilUs_) {
          if (!take) {
            nowUs_ += kPollUs;
            return std::nullopt;
          }
          // A blocking look jumps to the deadline, since nothing else would move the clock
          // meanwhile.
          nowUs_ = *waitUntilUs_;
        }
        waitUntilUs_.reset();
        ++next_;
        continue;
      case ScriptItem::Kind::Key:
        // A peek leaves the key in place for the next TakeKey, whereas shots and finished waits
        // are used up by either kind of look.
        if (take) ++next_;
        return item.key;
    }
  }
  if (take) EndOfScript();
  // Counting starts at the first poll that finds the script empty. If the program never sleeps,
  // the 600,000th such poll ends the run.
  if (!ranOutAtUs_) ranOutAtUs_ = nowUs_;
  nowUs_ += kPollUs;
  if (nowUs_ - *ranOutAtUs_ >= kIdleLimitUs) EndOfScript();
  return std::nullopt;
}

std::optional<KeyEvent> HeadlessBackend::PeekKey() { return Look(false); }
// The dereference holds because a blocking look either returns a key or throws from EndOfScript.
KeyEvent HeadlessBackend::TakeKey() { return *Look(true); }

std::unique_ptr<HeadlessBackend> MakeHeadlessBackend(std::string_view script, std::string_view source,
                                                     const Config& config) {
  std::optional<LocalDateTime> start;
  if (config.clockStart) start = ParseClockSetting(*config.clockStart);
  const LocalDateTime clockStart = start ? *start : LocalDateTimeAt({std::time(nullptr), 0});
  return std::make_unique<HeadlessBackend>(ParseKeyScript(script, source), clockStart, config.shotsDir);
}

std::unique_ptr<Backend> CreateHeadlessBackend(const Config& config) {
  std::string text;
  std::string source = "key script";
  if (config.keysPath) {
    source = *config.keysPath;
    text = ReadKeyScriptFile(source);
  }
  std::unique_ptr<Backend> backend;
  try {
    backend = MakeHeadlessBackend(text, source, config);
  } catch (const ScriptError& error) {
    throw ProgramExit(2, std::string("logbook: LOGBOOK_KEYS: ") + error.what());
  }
  // Reached only once the script has parsed, so a bad script ends the run before signal handling
  // changes.
  InstallQuitSignals();
  return backend;
}

}  // namespace platform::headless
