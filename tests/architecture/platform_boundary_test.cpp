// The program above the platform layer never touches SDL, files, clocks or the console
// itself: every such service goes through src/platform, so the whole program runs the
// same on the window and on the headless driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Finding {
  std::string file;
  int line;
  std::string text;
};

std::vector<Finding> Scan(const fs::path& root) {
  // Headers and calls that mean I/O of one's own.
  static const std::regex forbidden(
      R"(#\s*include\s*[<"](SDL[^>"]*|fstream|iostream|cstdio|stdio\.h|filesystem|unistd\.h|fcntl\.h|ctime|time\.h|chrono|sys/[^>"]+|dirent\.h|thread)[>"])"
      R"(|\b(fopen|std::fopen|printf|puts|getenv|std::getenv|time\(|clock\(|system\(|popen|SDL_\w+)\b)");
  std::vector<Finding> findings;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const fs::path& path = entry.path();
    std::string relative = fs::relative(path, root).generic_string();
    if (relative.starts_with("platform/") || relative == "main.cpp") continue;
    if (path.extension() != ".cpp" && path.extension() != ".h") continue;
    std::ifstream in(path);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
      ++number;
      std::string code = line.substr(0, line.find("//"));
      if (std::regex_search(code, forbidden)) findings.push_back({relative, number, line});
    }
  }
  return findings;
}

TEST(PlatformBoundary, NoIoOutsideThePlatformLayer) {
  auto findings = Scan(fs::path(LOGBOOK_SOURCE_DIR) / "src");
  for (const auto& f : findings) ADD_FAILURE() << "src/" << f.file << ":" << f.line << ": " << f.text;
}

TEST(PlatformBoundary, TheScanFindsAViolation) {
  testing_support::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  fs::create_directories(dir / "shell");
  fs::create_directories(dir / "platform");
  std::ofstream(dir / "shell" / "bad.cpp") << "#include <fstream>\nint x;\n";
  std::ofstream(dir / "shell" / "worse.cpp") << "void f() { std::fopen(\"a\", \"r\"); }\n";
  std::ofstream(dir / "platform" / "fine.cpp") << "#include <fstream>\n";
  auto findings = Scan(dir);
  ASSERT_EQ(findings.size(), 2u);
}

}  // namespace
