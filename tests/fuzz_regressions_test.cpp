// Every kept fuzz input, seeds and found faults alike, run again through its reader; a
// reader that overruns or misbehaves on one fails here under the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "fuzz_targets.h"

namespace {

namespace fs = std::filesystem;
using Reader = std::function<void(const fuzz_targets::ScratchDirectory&, std::span<const std::uint8_t>)>;

// The help pages are drawn on a machine that their fuzzer keeps for the whole run.
void OnAMachine(void (*reader)(std::span<const std::uint8_t>), std::span<const std::uint8_t> bytes) {
  // The machine lives for one call, so no input starts with the screen left by another.
  testing_support::TestMachine machine;
  gfx::InitDisplay();
  reader(bytes);
}

// The name is also the directory name under fuzz/corpus and fuzz/regressions.
struct Target {
  const char* name;
  Reader reader;
};

// Readers that need no scratch directory are wrapped so that all fit one signature. A new entry
// also needs at least one seed file, or the test below fails.
const Target kTargets[] = {
    {"screen_image", fuzz_targets::ScreenImage},
    {"help_file", fuzz_targets::HelpFile},
    {"month_file", fuzz_targets::MonthFile},
    {"month_records", [](const auto&, auto bytes) { fuzz_targets::MonthRecords(bytes); }},
    {"help_pages", [](const auto&, auto bytes) { OnAMachine(fuzz_targets::HelpPages, bytes); }},
    {"printer", [](const auto&, auto bytes) { fuzz_targets::PrinterStream(bytes); }},
    {"key_script", [](const auto&, auto bytes) { fuzz_targets::KeyScript(bytes); }},
    {"import_csv", [](const auto&, auto bytes) { fuzz_targets::ImportCsv(bytes); }},
    {"import_json", [](const auto&, auto bytes) { fuzz_targets::ImportJson(bytes); }},
};

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  if (fs::is_directory(dir))
    for (const auto& entry : fs::directory_iterator(dir))
      // A folder's README says what its inputs are; it is none of them.
      if (entry.is_regular_file() && entry.path().filename().string().front() != '.' &&
          entry.path().filename() != "README.md")
        files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Results are not inspected: an input passes if its reader returns without a crash, an escaping
// exception or a sanitizer report.
TEST(FuzzRegressions, EveryKeptInputIsReadToItsEnd) {
  const fs::path root = fs::path(LOGBOOK_SOURCE_DIR) / "fuzz";
  for (const Target& target : kTargets) {
    SCOPED_TRACE(target.name);
    const std::vector<fs::path> seeds = FilesIn(root / "corpus" / target.name);
    EXPECT_FALSE(seeds.empty()) << "no seed inputs";
    std::vector<fs::path> inputs = FilesIn(root / "regressions" / target.name);
    inputs.insert(inputs.end(), seeds.begin(), seeds.end());
    // Shared by all inputs of one target, so files left by one input may still be there for the
    // next.
    fuzz_targets::ScratchDirectory scratch;
    for (const fs::path& input : inputs) {
      SCOPED_TRACE(input.filename().string());
      target.reader(scratch, Contents(input));
    }
  }
}

}  // namespace
