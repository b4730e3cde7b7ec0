#pragma once
// A scratch directory and a scripted machine for running a month screen, with the
// looks at the result the screen tests share: the tones sounded and what the page on
// view shows.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "critical/critical_error.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "platform/dos_test_support.h"
#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "platform/printing/printing.h"
#include "printer/hard_copy.h"
#include "support/probed_backend.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace monthlog_test {

using testing_support::ProbedBackend;

struct ProbedMachine {
  ProbedMachine(std::string_view keys, platform::Config config)
      : backend(new ProbedBackend(platform::headless::ParseKeyScript(keys, "test script"),
                                  *platform::ParseClockSetting(*config.clockStart), config.shotsDir)),
        machine(std::unique_ptr<platform::Backend>(backend), std::move(config)),
        scope(machine) {}
  ProbedBackend* backend;
  platform::Machine machine;
  platform::MachineScope scope;
};

class ScreenTest : public dos_test::InTempDirectory {
 protected:
  void StartMachine(std::string_view keys, std::vector<platform::FaultRule> faults = {},
                    std::optional<std::int64_t> diskFree = std::nullopt, std::string printer = "") {
    scripted_.reset();
    platform::Config config = testing_support::ScriptedMachine::DefaultConfig();
    config.adapter = adapter_;
    if (clock_) config.clockStart = *clock_;
    config.faults = std::move(faults);
    config.diskFreeBytes = diskFree;
    config.soundLogPath = SoundLogPath();
    if (printer == "offline") config.printer.kind = platform::PrinterKind::Offline;
    if (printer == "dir") config.printer = {platform::PrinterKind::Directory, (dir_ / "out").string()};
    scripted_.emplace(keys, config);
    // The rest of the machine is as fresh as a program's; these are the menu's doing.
    if (!printer.empty()) printer::OpenPrinterDevice();
    critical::InstallCriticalErrorHandler();
    gfx::InitDisplay();
    gfx::CurrentPage() = 0;  // the page on view and the active page, as the menu leaves them
  }
  void TearDown() override {
    scripted_.reset();
    dos_test::InTempDirectory::TearDown();
  }

  void ClearDirectory() {
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) std::filesystem::remove_all(entry.path());
  }
  std::size_t KeysLeft() { return scripted_->backend->items_left(); }
  std::uint64_t NowMs() { return scripted_->backend->NowUs() / 1000; }

  // Frequencies of the tones sounded so far.
  std::vector<int> Tones() const {
    std::ifstream log(SoundLogPath());
    std::vector<int> tones;
    for (long start = 0, hz = 0, duration = 0; log >> start >> hz >> duration;) tones.push_back(static_cast<int>(hz));
    return tones;
  }

  // True when every pixel that the text draws at (x, y) in `colour` shows that colour
  // on the page on view.
  bool Shows(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> text, int colour) {
    return ShowsWhereDrawn(x, y, text, colour, colour, colour);
  }
  // True when every pixel that the text draws at (x, y) in `drawColour` (which leaves
  // `drawnValue` in the page) holds `shownValue` on the page on view: the text is drawn
  // there, and drawn nowhere else than where it would be.
  bool ShowsWhereDrawn(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> text, int drawColour,
                       int drawnValue, int shownValue) {
    auto& video = scripted_->machine.video();
    const int size = video.width() * video.height();
    const int shown = video.visual_page();
    std::vector<std::uint8_t> kept(video.Page(shown ^ 1), video.Page(shown ^ 1) + size);
    const int active = graph::GetActivePage();
    const int keptColour = graph::GetColor();
    graph::SetActivePage(shown ^ 1);
    graph::ClearViewPort();
    gfx::SetDrawColor(static_cast<std::uint8_t>(drawColour));
    gfx::DrawText(x, y, text);
    bool drawn = false, same = true;
    for (int i = 0; i < size; ++i) {
      if (video.Page(shown ^ 1)[i] != drawnValue) continue;
      drawn = true;
      same = same && video.Page(shown)[i] == shownValue;
    }
    std::memcpy(video.Page(shown ^ 1), kept.data(), kept.size());
    graph::SetActivePage(active);
    graph::SetColor(keptColour);
    return drawn && same;
  }
  bool Shows(std::int16_t x, std::int16_t y, std::string_view ascii, int colour) {
    return Shows(x, y, gfx::AsciiBytes(ascii), colour);
  }
  // Pixels of `colour` on the page on view within rows y1..y2 (and columns x1..x2).
  int CountShown(int y1, int y2, int colour, int x1 = 0, int x2 = 719) {
    auto& video = scripted_->machine.video();
    const std::uint8_t* page = video.Page(video.visual_page());
    int n = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2 && x < video.width(); ++x) n += page[y * video.width() + x] == colour;
    return n;
  }

  // Outside the current directory, so that it holds only the screens' files.
  std::string SoundLogPath() const { return (soundDir_ / "sound.log").string(); }
  testing_support::ScratchDir soundDir_;

  std::optional<ProbedMachine> scripted_;
  // For the machines started next.
  platform::Adapter adapter_ = platform::Adapter::Vga;
  std::optional<std::string> clock_;
};

}  // namespace monthlog_test
