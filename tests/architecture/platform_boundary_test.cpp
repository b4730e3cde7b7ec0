// The program above the platform layer never touches SDL, files, clocks or the console
// itself: every such service goes through src/platform, so the whole program runs the
// same on the window and on the headless driver. Which backend runs is chosen only by
// the programs' entries, so no other code may include a backend's header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// Includes of a backend's header (platform/sdl/, platform/headless/) in src/ and tools/,
// except in the entries that choose a backend (src/main.cpp, logbook-tool, and sdl-probe,
// which measures the window) and in a backend's own folder. SDL's and X11's headers
// count as the window's: below the entries only src/platform/sdl/ sees them.
std::vector<Finding> ScanBackendIncludes(const fs::path& root) {
  static const std::regex backendInclude(R"(#\s*include\s*[<"](?:platform/(sdl|headless)/|(SDL|X11/)))");
  static const std::vector<std::string> entries = {"src/main.cpp", "tools/logbook-tool/", "tools/sdl-probe/"};
  std::vector<Finding> findings;
  for (const char* top : {"src", "tools"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      const fs::path& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      std::string relative = fs::relative(path, root).generic_string();
      if (std::any_of(entries.begin(), entries.end(),
                      [&](const std::string& allowed) { return relative.starts_with(allowed); }))
        continue;
      std::ifstream in(path);
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        std::string code = line.substr(0, line.find("//"));
        std::smatch match;
        if (!std::regex_search(code, match, backendInclude)) continue;
        // A backend may include its own headers, not the other backend's.
        const std::string backend = match[1].matched ? match[1].str() : "sdl";
        if (relative.starts_with("src/platform/" + backend + "/")) continue;
        findings.push_back({relative, number, line});
      }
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

TEST(PlatformBoundary, OnlyTheEntriesIncludeABackend) {
  auto findings = ScanBackendIncludes(fs::path(LOGBOOK_SOURCE_DIR));
  for (const auto& f : findings) ADD_FAILURE() << f.file << ":" << f.line << ": " << f.text;
}

TEST(PlatformBoundary, TheBackendScanFindsAnInclude) {
  struct Case {
    const char* file;
    const char* text;
    bool refused;
  };
  const Case cases[] = {
      {"src/shell/bad.cpp", "#include \"platform/sdl/sdl_backend.h\"\n", true},
      {"src/monthlog/bad.h", "#include <platform/headless/key_script.h>\n", true},
      {"src/platform/bad.cpp", "#include \"platform/headless/headless_backend.h\"\n", true},
      {"src/platform/sdl/bad.cpp", "#include \"platform/headless/bios_keys.h\"\n", true},
      {"tools/glyph-sheet/bad.cpp", "#include \"platform/sdl/sdl_backend.h\"\n", true},
      {"src/platform/keyboard.cpp", "#include <SDL2/SDL.h>\n", true},
      {"src/platform/headless/bad.cpp", "#include <X11/Xlib.h>\n", true},
      {"src/platform/sdl/window.cpp", "#include <SDL.h>\n#include <X11/Xlib.h>\n", false},
      {"src/main.cpp", "#include \"platform/sdl/sdl_backend.h\"\n", false},
      {"src/platform/sdl/fine.cpp", "#include \"platform/sdl/key_table.h\"\n", false},
      {"src/platform/headless/fine.cpp", "#include \"platform/headless/key_script.h\"\n", false},
      {"tools/logbook-tool/fine.cpp", "#include \"platform/headless/headless_backend.h\"\n", false},
      {"src/shell/fine.cpp", "// #include \"platform/sdl/sdl_backend.h\"\n#include \"platform/null_backend.h\"\n",
       false},
  };
  testing_support::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  for (const Case& c : cases) {
    fs::create_directories((dir / c.file).parent_path());
    std::ofstream(dir / c.file) << c.text;
  }
  auto findings = ScanBackendIncludes(dir);
  std::vector<std::string> refused;
  for (const auto& f : findings) refused.push_back(f.file);
  for (const Case& c : cases) {
    bool found = std::find(refused.begin(), refused.end(), c.file) != refused.end();
    EXPECT_EQ(found, c.refused) << c.file;
  }
  EXPECT_EQ(findings.size(), 7u);
}

}  // namespace
