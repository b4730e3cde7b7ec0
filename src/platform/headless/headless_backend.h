#pragma once
// The backend of scripted runs: keys from a script, a virtual clock, screenshots as PNG
// files, no window and no sound.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/config.h"
#include "platform/headless/key_script.h"

namespace platform::headless {

class HeadlessBackend : public Backend {
 public:
  // Time since the script ran out after which polling ends the run.
  static constexpr std::uint64_t kIdleLimitUs = 60'000'000;
  // Virtual time one poll that finds no key takes.
  static constexpr std::uint64_t kPollUs = 100;

  HeadlessBackend(std::vector<ScriptItem> script, LocalDateTime clockStart, std::string shotsDir);

  std::optional<KeyEvent> PeekKey() override;
  KeyEvent TakeKey() override;
  void Present(const VideoFrame& frame) override;
  void CloseDisplay() override {}
  void SleepMs(std::uint32_t delay_ms) override { nowUs_ += std::uint64_t{delay_ms} * 1000; }
  std::uint64_t NowUs() override { return nowUs_; }
  LocalDateTime LocalNow() override;
  void ToneOn(std::uint32_t) override {}
  void ToneOff() override {}
  bool QuitRequested() override;

  // Writes the last presented picture as shotsDir/NAME.png.
  void WriteShot(std::string_view name);
  std::size_t items_left() const { return script_.size() - next_; }

 private:
  // One look for a key; a blocking look waits out a pending <wait> and ends the run
  // when the script has nothing left.
  std::optional<KeyEvent> Look(bool take);
  [[noreturn]] void EndOfScript();

  std::vector<ScriptItem> script_;
  std::size_t next_ = 0;
  std::optional<std::uint64_t> waitUntilUs_;
  std::optional<std::uint64_t> ranOutAtUs_;
  std::uint64_t nowUs_ = 0;
  std::int64_t startLocalUs_ = 0;
  std::string shotsDir_;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
  std::vector<std::uint8_t> framePixels_;
  std::array<Rgb, 16> framePalette_{};
};

// The headless backend for a script given as text; LOGBOOK_CLOCK (or else the present
// local time) starts its clock. Throws ScriptError for a script it cannot read.
std::unique_ptr<HeadlessBackend> MakeHeadlessBackend(std::string_view script, std::string_view source,
                                                     const Config& config);

// The backend for LOGBOOK_VIDEO=headless: the script is the file LOGBOOK_KEYS (none:
// an empty script). Ends the run with exit code 2 and a message for a script that is
// missing or cannot be read. Also lets SIGTERM, SIGINT and SIGHUP end the run as a quit
// request.
std::unique_ptr<Backend> CreateHeadlessBackend(const Config& config);

}  // namespace platform::headless
