#pragma once
// The readers of the program's files, each run over arbitrary bytes the way the program
// meets its file: the fuzzers call these, and the replay test runs them over every kept
// input. A reader may end the run as the program does (the run-time error report, the
// end of the keys); anything else it does with bad bytes is a fault.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/screen_image.h"
#include "help/help.h"
#include "import_reader.h"
#include "month_data.h"
#include "monthlog/month_file.h"
#include "monthlog/month_browser.h"
#include "platform/dos_file.h"
#include "platform/errors.h"
#include "platform/headless/bios_keys.h"
#include "platform/headless/key_script.h"
#include "platform/machine.h"
#include "platform/printing/private/escp.h"
#include "support/key_feed.h"
#include "support/scratch_dir.h"
#include "support/test_machine.h"

namespace fuzz_targets {

// A directory of its own for the files the readers open, removed at the end.
using ScratchDirectory = testing_support::ScratchDir;

// The program finds its files in the current directory; the caller's is back afterwards,
// so relative paths of the caller (the fuzzer's corpus) keep their meaning.
class InDirectory {
 public:
  explicit InDirectory(const ScratchDirectory& scratch) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(scratch.path());
  }
  ~InDirectory() { std::filesystem::current_path(previous_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

inline void WriteFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A machine whose data files are only those of the scratch directory.
inline platform::Config ScratchConfig(const ScratchDirectory& scratch, platform::Adapter adapter) {
  platform::Config config;
  config.adapter = adapter;
  config.dataDir = scratch.path().string();
  return config;
}

// The title picture file, drawn where the title panel draws it, on both displays.
inline void ScreenImage(const ScratchDirectory& scratch, std::span<const std::uint8_t> bytes) {
  InDirectory inScratch(scratch);
  WriteFile("TITLE6.FIG", bytes);
  for (auto adapter : {platform::Adapter::Vga, platform::Adapter::Hercules}) {
    platform::Machine machine(std::make_unique<testing_support::QuietBackend>(), ScratchConfig(scratch, adapter));
    platform::MachineScope scope(machine);
    gfx::InitDisplay();
    try {
      gfx::LoadScreenImage(208, 120, "TITLE6.FIG");
    } catch (const platform::RunTimeError&) {
    } catch (const platform::ProgramExit&) {
    }
  }
}

// A whole session costs a full screen drawn per key: the walks below draw each page
// about once, and at most this many pages forward, so that a fuzzer runs hundreds of
// sessions a second. (Sessions have no tune and no delays to wait for: the clock is the
// test backend's, which moves only by the delays asked of it.)
inline constexpr std::size_t kMostPagesWalked = 4;

// The help file paged through by the viewer: to the last page, one back and to the
// first, then forward page by page until the paging ends (or the budget does), and the
// closing box closed.
inline void HelpFile(const ScratchDirectory& scratch, std::span<const std::uint8_t> bytes) {
  InDirectory inScratch(scratch);
  WriteFile(help::kHelpFileName, bytes);
  auto backend = std::make_unique<testing_support::KeyFeedBackend>();
  auto press = [&](std::string_view name) { backend->keys.push_back(*platform::headless::KeyForName(name)); };
  for (auto name : {"End", "PgUp", "Home"}) press(name);
  const std::size_t pages = std::min(bytes.size() / help::kHelpPageBytes, kMostPagesWalked) + 1;
  for (std::size_t i = 0; i <= pages; ++i) press("PgDn");
  press("Enter");

  platform::Machine machine(std::move(backend), ScratchConfig(scratch, platform::Adapter::Vga));
  platform::MachineScope scope(machine);
  gfx::InitDisplay();
  gfx::SetDrawColor(15);
  try {
    platform::DosFile file;
    help::RunHelpViewer(file);
  } catch (const platform::RunTimeError&) {
  } catch (const platform::ProgramExit&) {
  }
}

// A month file paged through by the month browser the way HelpFile pages the help file:
// the records read from the file and drawn as the day page draws them; before that, its
// calendar page looked over, a search run through it and its list of results shown.
inline void MonthFile(const ScratchDirectory& scratch, std::span<const std::uint8_t> bytes) {
  InDirectory inScratch(scratch);
  constexpr char kName[] = "JAN2024.DTA";
  WriteFile(kName, bytes);
  auto backend = std::make_unique<testing_support::KeyFeedBackend>();
  auto press = [&](std::string_view name) { backend->keys.push_back(*platform::headless::KeyForName(name)); };
  for (auto name : {"F3", "Right", "Down", "Down", "PgDn", "PgUp", "Esc"}) press(name);
  // The search's text: the Thai letter of "d" and the letter "a"; the first Enter ends
  // the question, the second pages on or closes the box that nothing was found.
  press("F4");
  backend->keys.push_back(*platform::headless::KeyForCharacter('d'));
  backend->keys.push_back(*platform::headless::KeyForCharacter('`'));
  backend->keys.push_back(*platform::headless::KeyForCharacter('a'));
  for (auto name : {"Enter", "F4", "Enter", "Home"}) press(name);
  // The list of results of the same text (offered again), to its last line and back.
  for (auto name : {"F5", "Enter", "End", "Esc", "Home"}) press(name);
  for (auto name : {"End", "Home"}) press(name);
  const std::size_t records = std::min(bytes.size() / monthlog::kDayRecordBytes, kMostPagesWalked) + 1;
  for (std::size_t i = 0; i <= records; ++i) press("PgDn");
  press("Enter");

  platform::Machine machine(std::move(backend), ScratchConfig(scratch, platform::Adapter::Vga));
  platform::MachineScope scope(machine);
  gfx::InitDisplay();
  try {
    platform::DosFile file;
    file.Assign(kName);
    gfx::ByteString<130> fileName(gfx::AsciiBytes(kName));
    monthlog::MonthBrowser(file, fileName);
  } catch (const platform::RunTimeError&) {
  } catch (const platform::ProgramExit&) {
  }
}

inline void PrinterStream(std::span<const std::uint8_t> bytes) { platform::printing::PrintStream(bytes); }

// A headless key script; one that cannot be read is refused with its line named.
inline void KeyScript(std::span<const std::uint8_t> bytes) {
  try {
    platform::headless::ParseKeyScript(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                       "fuzz input");
  } catch (const platform::headless::ScriptError&) {
  }
}

// logbook-tool import's readers, fed the text directly. Whatever they keep must fit a
// month file and the day page; anything else is a fault.
inline void ImportText(std::span<const std::uint8_t> bytes, bool json) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  tool::Importer importer("fuzz input");
  if (json)
    tool::ReadImportJson(text, importer);
  else
    tool::ReadImportCsv(text, importer);
  for (const tool::Assignment& a : importer.assignments()) {
    const bool fits = a.day >= 1 && a.day <= a.month.days && a.slot >= 0 && a.slot <= monthlog::kSlotCount &&
                      a.code.size() <= monthlog::SlotEntry::kCapacity && tool::TextCells(a.code) <= tool::kDayPageCells;
    if (!fits) std::abort();
  }
  importer.errors();
}
inline void ImportCsv(std::span<const std::uint8_t> bytes) { ImportText(bytes, false); }
inline void ImportJson(std::span<const std::uint8_t> bytes) { ImportText(bytes, true); }

// The readers of the two record files fed directly, without a session, so that a minute
// of fuzzing tries tens of thousands of inputs: every whole record of a month file is
// taken apart as the program and logbook-tool take it (drawing its text is what
// MonthFile and HelpPages try); the first pages of a help file are drawn as the viewer
// draws them, on the installed machine, which the caller has set up with InitDisplay.
inline void MonthRecords(std::span<const std::uint8_t> bytes) {
  for (const monthlog::LookedDay& day :
       monthlog::ReadDays(bytes, static_cast<int>(bytes.size() / monthlog::kDayRecordBytes))) {
    for (const auto& slot : day.record.slots) {
      if (slot.view().size() > monthlog::SlotEntry::kCapacity) std::abort();
      gfx::DecodeToUtf8(slot.view());
    }
  }
}

inline void HelpPages(std::span<const std::uint8_t> bytes) {
  // Every page is drawn alike: two show what drawing does with bad bytes.
  const std::size_t pages = std::min<std::size_t>(bytes.size() / help::kHelpPageBytes, 2);
  for (std::size_t i = 0; i < pages; ++i) {
    help::HelpPage page;
    std::memcpy(&page, bytes.data() + i * help::kHelpPageBytes, help::kHelpPageBytes);
    help::DrawHelpPage(page);
  }
}

}  // namespace fuzz_targets
