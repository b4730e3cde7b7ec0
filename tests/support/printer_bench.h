#pragma once
// A scripted machine whose printer appends every byte, port and LPT1 alike, to one
// file, with the printer device open as at start-up and a sound log of its own.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/display.h"
#include "platform/dos_file.h"
#include "platform/printing/printing.h"
#include "printer/hard_copy.h"
#include "support/scratch_dir.h"
#include "support/scripted_machine.h"

namespace testing_support {

class PrinterBench {
 public:
  explicit PrinterBench(std::string_view keys = "", platform::PrinterKind kind = platform::PrinterKind::File,
                        platform::Adapter adapter = platform::Adapter::Vga)
      : dir_(scratch_.path()) {
    platform::Config config = ScriptedMachine::DefaultConfig();
    config.adapter = adapter;
    config.printer = {kind, (dir_ / "printer.prn").string()};
    config.soundLogPath = (dir_ / "sound.log").string();
    machine_.emplace(keys, config);
    gfx::InitDisplay();
    gfx::SetScreenViewPort();
    printer::OpenPrinterDevice();
  }

  ScriptedMachine& scripted() { return *machine_; }
  std::uint64_t NowMs() { return machine_->backend().NowUs() / 1000; }

  // The printer's file, or its folder for a Directory printer.
  std::filesystem::path PrinterPath() const { return dir_ / "printer.prn"; }
  // Every byte the printer received.
  std::vector<std::uint8_t> Printed() const {
    std::ifstream in(dir_ / "printer.prn", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The frequency of each tone sounded.
  std::vector<int> Tones() const {
    std::ifstream log(dir_ / "sound.log");
    std::vector<int> tones;
    for (long start = 0, hz = 0, duration = 0; log >> start >> hz >> duration;) tones.push_back(static_cast<int>(hz));
    return tones;
  }

 private:
  ScratchDir scratch_;
  std::filesystem::path dir_;
  std::optional<ScriptedMachine> machine_;
};

}  // namespace testing_support
