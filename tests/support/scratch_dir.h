#pragma once
// A folder of one test's own for the files it writes, made fresh under the temporary
// directory (TMPDIR, else /tmp) and removed with everything in it when the object ends,
// so that test runs side by side never touch each other's files:
//
//   testing_support::ScratchDir scratch;                    // scratch / "JAN1995.DTA"
//   testing_support::ScratchDir here(ScratchDir::kEnter);   // the current directory meanwhile
//
// Helpers without a test of their own to hang a folder on use ProgramScratch().

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace testing_support {

class ScratchDir {
 public:
  enum Mode { kStay, kEnter };

  explicit ScratchDir(Mode mode = kStay) {
    const auto base = std::filesystem::absolute(std::filesystem::temp_directory_path());
    std::string pattern = (base / "logbook-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
      throw std::system_error(errno, std::generic_category(), "no scratch folder " + pattern);
    path_ = pattern;
    if (mode == kEnter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (previous_) std::filesystem::current_path(*previous_, ignored);
    if (kept_) return;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

  // Leaves the folder in place, for a look at what went wrong.
  void Keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  std::optional<std::filesystem::path> previous_;
  bool kept_ = false;
};

// A scratch folder for the whole test program, made at its first use and removed when
// the program ends.
inline const std::filesystem::path& ProgramScratch() {
  static const ScratchDir scratch;
  return scratch.path();
}

}  // namespace testing_support
