#include "platform/data_files.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/dos_names.h"
#include "platform/machine.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// The file of `dir` named `name` in any case; an exact match is preferred.
std::optional<fs::path> FindIn(const fs::path& dir, std::string_view name) {
  const auto entry = dos_names::FindEntryIn(dir.string(), name, dos_names::EntryKind::RegularFile);
  if (!entry) return std::nullopt;
  return dir / *entry;
}

// The folder of the running program, symbolic links resolved; empty when unknown.
fs::path ProgramDir() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : exe.parent_path();
}

}  // namespace

std::vector<std::string> DefaultDataDirs() {
  std::vector<std::string> dirs;
  // Beside the program first, so an install under any prefix, or one moved elsewhere,
  // finds its own data: PREFIX/bin/logbook reads PREFIX/share/logbook.
  const fs::path programDir = ProgramDir();
  if (!programDir.empty()) dirs.push_back((programDir.parent_path() / "share" / "logbook").string());
  dirs.emplace_back(LOGBOOK_DATA_INSTALL_DIR);
  // A program run from its build tree: build/logbook reads build/data.
  if (!programDir.empty()) dirs.push_back((programDir / "data").string());
  return dirs;
}

std::string FindDataFile(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::string(name);
  if (auto here = FindIn(".", name)) return here->filename().string();
  // A data directory that was set is the only place besides the current one, so a run
  // can be pointed at a directory that lacks a file.
  if (HasMachine() && CurrentMachine().config().dataDir) {
    if (auto found = FindIn(*CurrentMachine().config().dataDir, name)) return found->string();
    return std::string(name);
  }
  for (const std::string& dir : DefaultDataDirs())
    if (auto found = FindIn(dir, name)) return found->string();
  return std::string(name);
}

}  // namespace platform
