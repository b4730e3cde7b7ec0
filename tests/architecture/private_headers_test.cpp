// A folder's private/ headers are its own: in src/ and tools/, only files under the
// folder that holds private/ include them. What the rest of the program may use is the
// folder's public header (the printer's is platform/printing/printing.h). Tests,
// benchmarks and fuzzers look inside on purpose.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// "src/platform/printing/private/port.cpp:3" for each include of a private header
// from outside its folder.
std::vector<std::string> ForeignPrivateIncludes(const fs::path& root) {
  static const std::regex privateInclude(R"(#\s*include\s*[<"]([\w/]+)/private/)");
  std::vector<std::string> findings;
  for (const char* top : {"src", "tools"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      const fs::path& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      const std::string relative = fs::relative(path, root).generic_string();
      std::ifstream in(path);
      std::string line;
      for (int number = 1; std::getline(in, line); ++number) {
        const std::string code = line.substr(0, line.find("//"));
        std::smatch match;
        if (!std::regex_search(code, match, privateInclude)) continue;
        // Includes name folders from src/; the owner is that folder.
        if (!relative.starts_with("src/" + match[1].str() + "/"))
          findings.push_back(relative + ":" + std::to_string(number));
      }
    }
  }
  return findings;
}

TEST(PrivateHeaders, OnlyTheirFolderIncludesThem) {
  for (const std::string& finding : ForeignPrivateIncludes(LOGBOOK_SOURCE_DIR)) ADD_FAILURE() << finding;
}

TEST(PrivateHeaders, TheScanFindsAForeignInclude) {
  struct Case {
    const char* file;
    const char* text;
    bool refused;
  };
  const Case cases[] = {
      {"src/monthlog/bad.cpp", "#include \"platform/printing/private/escp.h\"\n", true},
      {"src/platform/bad.cpp", "#include \"platform/printing/private/paper.h\"\n", true},
      {"src/platform/sdl/bad.h", "#include <platform/printing/private/print_queue.h>\n", true},
      {"tools/logbook-tool/bad.cpp", "#  include \"platform/printing/private/paper_files.h\"\n", true},
      {"src/platform/printing/private/fine.cpp", "#include \"platform/printing/private/paper.h\"\n", false},
      {"src/platform/printing/fine.cpp", "#include \"platform/printing/private/escp.h\"\n", false},
      {"src/shell/fine.cpp", "#include \"platform/printing/printing.h\"\n", false},
      {"src/gfx/fine.cpp", "// #include \"platform/printing/private/escp.h\"\n", false},
  };
  testing_support::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  for (const Case& c : cases) {
    fs::create_directories((dir / c.file).parent_path());
    std::ofstream(dir / c.file) << c.text;
  }
  const std::vector<std::string> findings = ForeignPrivateIncludes(dir);
  for (const Case& c : cases) {
    const bool found = std::any_of(findings.begin(), findings.end(),
                                   [&](const std::string& f) { return f.starts_with(std::string(c.file) + ":"); });
    EXPECT_EQ(found, c.refused) << c.file;
  }
}

}  // namespace
