// The program above the platform layer never touches SDL, files, clocks or the console
// itself: every such service goes through src/platform, so the whole program runs the
// same on the window and on the headless driver. Above that, each folder includes only
// what the layer table below allows it: which backend runs is chosen only by the
// programs' entries, and no layer reaches up into one above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <regex>
#include <set>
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

// The layer table: each folder of src/ and tools/ and the folders it may include, in
// the layers' order (a folder includes its own and those below it, never one above).
// The window's libraries count as folders of their own (<SDL...>, <X11/...>), and
// kReachesBackend marks who may call the machine's backend() directly: the platform
// alone. Everyone else goes through its doors (Machine::CloseDisplay, the keyboard, the
// timer), and the entries only choose the backend a machine is built with.
// A folder missing from the table is a finding, so a new one takes its place here.
const char* const kReachesBackend = "Machine::backend()";

struct Layer {
  std::string folder;
  std::vector<std::string> mayInclude;
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

const std::vector<Layer>& LayerTable() {
  const std::vector<std::string> platform = {"src/platform"};
  const std::vector<std::string> gfx = {"src/gfx", "src/gfx/graph", "src/gfx/glyphs"};
  static const std::vector<Layer> table = {
      {"src/platform", {"src/platform", "src/platform/printing", kReachesBackend}},
      // The printer room: printing.h is its one door; its private folder only it includes.
      {"src/platform/printing", {"src/platform", "src/platform/printing"}},
      {"src/platform/printing/private", {"src/platform", "src/platform/printing", "src/platform/printing/private"}},
      {"src/platform/sdl", {"src/platform", "src/platform/sdl", "<SDL>", "<X11>", kReachesBackend}},
      {"src/platform/headless", {"src/platform", "src/platform/headless", kReachesBackend}},
      {"src/gfx/graph", Join({{"src/gfx/graph"}, platform})},
      {"src/gfx/glyphs", Join({gfx, platform})},
      {"src/gfx", Join({gfx, platform})},
      {"src/music", Join({{"src/music"}, platform})},
      {"src/clock", Join({{"src/clock"}, gfx, platform})},
      {"src/critical", Join({{"src/critical"}, gfx, platform})},
      {"src/printer", Join({{"src/printer", "src/platform/printing"}, gfx, platform})},
      {"src/help", Join({{"src/help", "src/critical"}, gfx, platform})},
      {"src/monthlog", Join({{"src/monthlog", "src/printer", "src/critical", "src/platform/printing"}, gfx, platform})},
      {"src/shell", Join({{"src/shell", "src/monthlog", "src/printer", "src/critical", "src/help", "src/clock",
                           "src/music", "src/platform/printing"},
                          gfx,
                          platform})},
      // src/main.cpp, the program's entry.
      {"src", Join({{"src/shell"}, platform, {"src/platform/printing", "src/platform/sdl", "src/platform/headless"}})},
      {"tools/logbook-tool", Join({{"tools/logbook-tool", "src/shell", "src/monthlog"},
                                   gfx,
                                   platform,
                                   {"src/platform/printing", "src/platform/headless"}})},
      {"tools/sdl-probe", Join({platform, {"src/platform/sdl"}})},
      {"tools/glyph-sheet", Join({gfx, platform})},
      {"tools/glyph-compare", Join({gfx, platform})},
  };
  return table;
}

// Every include of src/ and tools/ under `root` that its folder's row does not allow,
// every direct call of backend() by a folder without kReachesBackend, every file in a
// folder the table does not know, and every read of a LOGBOOK_* setting around Config
// (they are read once, by ParseConfig; the system's own variables stay where they are
// used). An include whose first folder is one of src/'s names that folder (quoted or
// not); a quoted one without a folder names the including file's own.
std::vector<Finding> CheckLayers(const fs::path& root) {
  static const std::regex include(R"(#\s*include\s*([<"])([^>"]+)[>"])");
  static const std::regex backendCall(R"(\bbackend\s*\(\s*\))");
  static const std::regex ownSetting(R"(getenv\s*\(\s*"LOGBOOK_)");
  // The first folder of an include that names one of ours (platform/..., gfx/...).
  std::set<std::string> srcFolders;
  for (const Layer& layer : LayerTable())
    if (layer.folder.starts_with("src/")) srcFolders.insert(layer.folder.substr(4, layer.folder.find('/', 4) - 4));
  std::vector<Finding> findings;
  for (const char* top : {"src", "tools"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      if (!entry.is_regular_file()) continue;
      const fs::path& path = entry.path();
      if (path.extension() != ".cpp" && path.extension() != ".h") continue;
      const std::string relative = fs::relative(path, root).generic_string();
      const std::string folder = fs::path(relative).parent_path().generic_string();
      const auto& table = LayerTable();
      const auto row = std::find_if(table.begin(), table.end(), [&](const Layer& l) { return l.folder == folder; });
      if (row == table.end()) {
        findings.push_back({relative, 0, "its folder " + folder + " has no row in the layer table"});
        continue;
      }
      auto allowed = [&](const std::string& what) {
        return std::find(row->mayInclude.begin(), row->mayInclude.end(), what) != row->mayInclude.end();
      };
      std::ifstream in(path);
      std::string line;
      int number = 0;
      while (std::getline(in, line)) {
        ++number;
        const std::string code = line.substr(0, line.find("//"));
        std::smatch match;
        if (std::regex_search(code, match, include)) {
          const std::string included = match[2].str();
          const std::string::size_type slash = included.find('/');
          std::string target;
          if (included.starts_with("SDL"))
            target = "<SDL>";
          else if (included.starts_with("X11/"))
            target = "<X11>";
          else if (slash == std::string::npos)
            target = match[1].str() == "\"" ? folder : "";  // <vector> and the like: the system's
          else if (srcFolders.contains(included.substr(0, slash)))
            target = "src/" + included.substr(0, included.rfind('/'));
          if (!target.empty() && !allowed(target)) findings.push_back({relative, number, line});
        }
        if (std::regex_search(code, backendCall) && !allowed(kReachesBackend))
          findings.push_back({relative, number, line});
        if (std::regex_search(code, ownSetting)) findings.push_back({relative, number, line});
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

TEST(PlatformBoundary, EveryFolderKeepsToTheLayerTable) {
  auto findings = CheckLayers(fs::path(LOGBOOK_SOURCE_DIR));
  for (const auto& f : findings) ADD_FAILURE() << f.file << ":" << f.line << ": " << f.text;
}

TEST(PlatformBoundary, TheLayerCheckFindsEachKindOfViolation) {
  struct Case {
    const char* file;
    const char* text;
    bool refused;
  };
  const Case cases[] = {
      // Includes that run up the layers or across to a backend.
      {"src/platform/up.cpp", "#include \"gfx/graph/graph.h\"\n", true},
      {"src/gfx/graph/up.cpp", "#include \"gfx/display.h\"\n", true},
      {"src/gfx/up.h", "#include \"monthlog/day_page.h\"\n", true},
      {"src/monthlog/up.cpp", "#include \"shell/program.h\"\n", true},
      {"src/printer/across.cpp", "#include \"monthlog/day_page.h\"\n", true},
      {"src/shell/backend.cpp", "#include \"platform/sdl/sdl_backend.h\"\n", true},
      {"src/monthlog/backend.h", "#include <platform/headless/key_script.h>\n#include \"platform/headless/x.h\"\n",
       true},
      {"src/platform/backend.cpp", "#include \"platform/headless/headless_backend.h\"\n", true},
      {"src/platform/sdl/other.cpp", "#include \"platform/headless/bios_keys.h\"\n", true},
      // The printer room's private part, past its door.
      {"src/printer/past_the_door.cpp", "#include \"platform/printing/private/escp.h\"\n", true},
      {"src/platform/past_the_door.cpp", "#include \"platform/printing/private/paper.h\"\n", true},
      {"tools/glyph-sheet/backend.cpp", "#include \"platform/sdl/sdl_backend.h\"\n", true},
      // The window's libraries outside the window.
      {"src/platform/keyboard.cpp", "#include <SDL2/SDL.h>\n", true},
      {"src/platform/headless/x.cpp", "#include <X11/Xlib.h>\n", true},
      // Reaching the backend past the platform's doors.
      {"src/gfx/graph/reach.cpp", "void f() { platform::CurrentMachine().backend().CloseDisplay(); }\n", true},
      // A setting of ours read around Config.
      {"src/platform/sdl/setting.cpp", "auto p = std::getenv(\"LOGBOOK_TRACE_PRESENT\");\n", true},
      // A folder the table does not know.
      {"src/attic/old.cpp", "int x;\n", true},
      // What the table allows.
      {"src/platform/sdl/window.cpp", "#include <SDL.h>\n#include <X11/Xlib.h>\n#include \"platform/video.h\"\n",
       false},
      {"src/platform/timing.cpp", "void f() { CurrentMachine().backend().SleepMs(1); }\n", false},
      {"src/platform/printing/private/queue.cpp",
       "#include \"platform/printing/private/escp.h\"\nconst char* p = getenv(\"PATH\");\n", false},
      {"src/main.cpp", "#include \"platform/sdl/sdl_backend.h\"\n#include \"shell/program.h\"\n", false},
      {"src/monthlog/fine.cpp",
       "#include \"printer/hard_copy.h\"\n#include \"gfx/graph/graph.h\"\n#include \"platform/printing/printing.h\"\n",
       false},
      {"src/gfx/glyphs/fine.cpp", "#include \"gfx/charset.h\"\n", false},
      {"tools/logbook-tool/fine.cpp", "#include \"files.h\"\n#include \"platform/headless/headless_backend.h\"\n",
       false},
      {"src/shell/fine.cpp", "// #include \"platform/sdl/sdl_backend.h\"\n#include \"platform/null_backend.h\"\n",
       false},
  };
  testing_support::ScratchDir scratch;
  const fs::path& dir = scratch.path();
  for (const Case& c : cases) {
    fs::create_directories((dir / c.file).parent_path());
    std::ofstream(dir / c.file) << c.text;
  }
  std::vector<std::string> refused;
  for (const auto& f : CheckLayers(dir)) refused.push_back(f.file);
  for (const Case& c : cases) {
    const bool found = std::find(refused.begin(), refused.end(), c.file) != refused.end();
    EXPECT_EQ(found, c.refused) << c.file;
  }
  // One finding per offending line: both includes of the two-line file count.
  EXPECT_EQ(std::count(refused.begin(), refused.end(), "src/monthlog/backend.h"), 2);
}

}  // namespace
