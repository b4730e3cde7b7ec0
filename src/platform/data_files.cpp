#include "platform/data_files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::toupper(x) == std::toupper(y);
  });
}

// The entry of `dir` named `name` in any case; an exact match is preferred.
std::optional<fs::path> FindIn(const fs::path& dir, std::string_view name) {
  std::error_code error;
  fs::path exact = dir / name;
  if (fs::is_regular_file(exact, error)) return exact;
  std::optional<fs::path> found;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (SameNameIgnoringCase(it->path().filename().string(), name) &&
        it->is_regular_file(error)) {
      found = it->path();
      break;
    }
  }
  return found;
}

}  // namespace

std::string FindDataFile(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::string(name);
  if (auto here = FindIn(".", name)) return here->filename().string();
  // A data directory that was set is the only place besides the current one, so a run
  // can be pointed at a directory that lacks a file.
  if (HasMachine() && CurrentMachine().config().data_dir) {
    if (auto found = FindIn(*CurrentMachine().config().data_dir, name)) return found->string();
    return std::string(name);
  }
  if (auto found = FindIn(LOGBOOK_DATA_INSTALL_DIR, name)) return found->string();
  if (auto found = FindIn(LOGBOOK_BUILD_DATA_DIR, name)) return found->string();
  return std::string(name);
}

}  // namespace platform
