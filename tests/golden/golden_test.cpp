// Golden pictures: every screen a user sees, the glyph sheet and a printed page, each
// made by the real programs and compared pixel for pixel with its reference here.
//
// One row per picture. A row is a key script for a headless run whose <shot NAME> is
// the picture (or whose printout is, with .picture), or a companion program's command.
// A new screen is one more row; its first run writes the candidate NAME.png here and
// fails, so that someone looks at it before it is committed. scripts/renew-golden
// rewrites references on purpose (all, or the names it is given).
//
// A mismatch writes NAME-ACTUAL.png and NAME-DIFF.png (the reference dimmed, each
// differing pixel red) beside the reference and names the first differing pixel.

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

struct Golden {
  const char* name = "";
  const char* keys = nullptr;       // a headless run's key script
  const char* env = "";             // settings of that run besides the usual ones
  const char* picture = nullptr;    // what the run leaves to compare (default shots/NAME.png)
  const char* command = nullptr;    // or a companion program: "{tool}" and "{out}" filled in
  const char* then = nullptr;       // after the headless run, a companion program in its folder
  const char* reference = nullptr;  // another row's reference, which this picture must match
};

// The tune plays out before the first key; the menu then starts on item 1.
#define MENU "<wait 20000>"
// Item 3 with a new month, back at the menu on item 3.
#define NEW_MONTH(m) "<Right><Right><Enter>" m "<Enter>"
#define ANOTHER_MONTH(m) "<Enter>" m "<Enter>"
// Item 1 for day 5 from the menu on item 3; the pass over the slots: Thai in slot 1
// (Kedmanee keys for สวัสดี), Latin after the layout switch in slot 2, Thai with a tone
// and a lower vowel in slot 3, the rest left as they are.
#define DAY_5 "<Left><Left><Enter>5<Enter>"
#define TYPE_DAY                                                                        \
  "1<Space>l;ylfu<Enter><Space>`Good morning, 8 o'clock<Enter><Space>ke0hk'8iy[<Enter>" \
  "<Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
#define HELP "<F1><Enter>"
#define PAGE "<PgDn>"
// From the pass over day 5 to the month browser at day 1.
#define BROWSER "<Ctrl+C>0<Enter><Right><Enter>"
// The calendar page with the cursor moved from day 1 to day 5.
#define CALENDAR_DAY_5 "<F3><Right><Right><Right><Right>"
// Search for a Latin word typed after the layout switch; day 5 holds it in slot 2.
#define SEARCH_GOOD "<F4>`good<Enter>"
// Day 12 after day 5: two more entries that hold "good", the second far into its slot.
#define DAY_12                                                                                      \
  "<Ctrl+C>12<Enter>1<Space>`Good night<Enter><Space>`It was a long quiet day at the office, then " \
  "a walk and a good one<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>"
// The list of results for "good" over January, with FEB2026 there but unreadable.
#define RESULTS_GOOD \
  NEW_MONTH("feb2026") ANOTHER_MONTH("jan2026") DAY_5 TYPE_DAY DAY_12 BROWSER "<F5>`good<Enter><Down>"
#define FEB_UNREADABLE "LOGBOOK_FAULTS=read:FEB2026.DTA=EIO*100"

const Golden kGoldens[] = {
    {.name = "menu", .keys = MENU "<shot menu>"},
    {.name = "menu-herc", .keys = MENU "<shot menu-herc>", .env = "LOGBOOK_ADAPTER=herc"},
    {.name = "open-month", .keys = MENU NEW_MONTH("jan2026") ANOTHER_MONTH("feb2026") "<Enter><shot open-month>"},
    {.name = "day-form", .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY "<shot day-form>"},
    {.name = "day-form-herc",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY "<shot day-form-herc>",
     .env = "LOGBOOK_ADAPTER=herc"},
    {.name = "day-prompt", .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY "<Ctrl+C><shot day-prompt>"},
    {.name = "browser",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY "<Ctrl+C>0<Enter><Right><Enter><PgDn><PgDn>"
                                                      "<PgDn><PgDn><shot browser>"},
    {.name = "browser-end", .keys = MENU NEW_MONTH("jan2026") "<Left><Enter><Esc><shot browser-end>"},
    {.name = "help-question", .keys = MENU "<F1><shot help-question>"},
    {.name = "help-1", .keys = MENU HELP "<shot help-1>"},
    {.name = "help-2", .keys = MENU HELP PAGE "<shot help-2>"},
    {.name = "help-3", .keys = MENU HELP PAGE PAGE "<shot help-3>"},
    {.name = "help-4", .keys = MENU HELP PAGE PAGE PAGE "<shot help-4>"},
    {.name = "help-5", .keys = MENU HELP PAGE PAGE PAGE PAGE "<shot help-5>"},
    {.name = "help-6", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE "<shot help-6>"},
    {.name = "help-7", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-7>"},
    {.name = "help-8", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-8>"},
    {.name = "help-9", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-9>"},
    {.name = "help-10", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-10>"},
    {.name = "help-11", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-11>"},
    {.name = "help-12", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-12>"},
    {.name = "help-13", .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-13>"},
    {.name = "help-14",
     .keys = MENU HELP PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE PAGE "<shot help-14>"},
    {.name = "help-15", .keys = MENU HELP "<End><shot help-15>"},
    {.name = "help-end", .keys = MENU HELP "<Esc><shot help-end>"},
    {.name = "no-month", .keys = MENU "<Enter><shot no-month>"},
    {.name = "no-room",
     .keys = MENU "<Right><Right><Enter>jan1995<Enter><shot no-room>",
     .env = "LOGBOOK_DISK_FREE=40609"},
    {.name = "retry-abort",
     .keys = MENU "<Right><Right><Enter><shot retry-abort>",
     .env = "LOGBOOK_FAULTS=create:DUMMY.FIL=EROFS*1"},
    {.name = "printer-not-ready",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 "<Ctrl+P><shot printer-not-ready>",
     .env = "LOGBOOK_PRINTER=offline"},
    {.name = "exit-question", .keys = MENU "<Esc><shot exit-question>"},
    {.name = "exit-question-herc", .keys = MENU "<Esc><shot exit-question-herc>", .env = "LOGBOOK_ADAPTER=herc"},
    // The wait lets the second Esc stand alone, as a choice and not the start of a sequence.
    {.name = "closing", .keys = MENU "<Esc><Esc><wait 100><shot closing>"},
    {.name = "printout",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY "<Ctrl+C>5<Enter><Ctrl+P><wait 1000>",
     .picture = "PRINTOUT/printout-0001.png"},
    // logbook-tool prints the same day from the month file: the page must be the same.
    {.name = "printout-by-tool",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY "<Ctrl+C>",
     .picture = "tool.png",
     .then = "{tool}/logbook-tool print JAN2026.DTA 5 --out tool.png",
     .reference = "printout"},
    {.name = "glyph-sheet", .command = "{tool}/glyph-sheet {out} 1"},
    // Our additions: today (F2), the calendar page (F3) and search (F4, Ctrl-F).
    {.name = "day-today", .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY "<Ctrl+C><F2><shot day-today>"},
    {.name = "browser-today", .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER "<F2><shot browser-today>"},
    {.name = "browser-today-herc",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER "<F2><shot browser-today-herc>",
     .env = "LOGBOOK_ADAPTER=herc"},
    {.name = "calendar", .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER CALENDAR_DAY_5 "<shot calendar>"},
    {.name = "calendar-herc",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER CALENDAR_DAY_5 "<shot calendar-herc>",
     .env = "LOGBOOK_ADAPTER=herc"},
    {.name = "search-ask", .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER "<F4><shot search-ask>"},
    {.name = "search-found",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER SEARCH_GOOD "<shot search-found>"},
    {.name = "search-found-herc",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER SEARCH_GOOD "<shot search-found-herc>",
     .env = "LOGBOOK_ADAPTER=herc"},
    {.name = "search-none",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER SEARCH_GOOD "<Ctrl+F><shot search-none>"},
    // The list of results (F5), the search backward (Shift-F4) and the box that offers the
    // last text again.
    {.name = "results", .keys = MENU RESULTS_GOOD "<shot results>", .env = FEB_UNREADABLE},
    {.name = "results-herc",
     .keys = MENU RESULTS_GOOD "<shot results-herc>",
     .env = "LOGBOOK_ADAPTER=herc " FEB_UNREADABLE},
    {.name = "search-offered",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER SEARCH_GOOD "<PgDn><F4><shot search-offered>"},
    {.name = "search-offered-herc",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER SEARCH_GOOD "<PgDn><F4><shot search-offered-herc>",
     .env = "LOGBOOK_ADAPTER=herc"},
    {.name = "search-none-back",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER SEARCH_GOOD "<Shift+F4><shot search-none-back>"},
    {.name = "search-none-back-herc",
     .keys = MENU NEW_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER SEARCH_GOOD "<Shift+F4><shot search-none-back-herc>",
     .env = "LOGBOOK_ADAPTER=herc"},
    {.name = "search-none-all",
     .keys = MENU NEW_MONTH("feb2026") ANOTHER_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER
     "<F4>`zebra<Enter><shot search-none-all>",
     .env = FEB_UNREADABLE},
    {.name = "search-none-all-herc",
     .keys = MENU NEW_MONTH("feb2026") ANOTHER_MONTH("jan2026") DAY_5 TYPE_DAY BROWSER
     "<F4>`zebra<Enter><shot search-none-all-herc>",
     .env = "LOGBOOK_ADAPTER=herc " FEB_UNREADABLE},
};

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];
  }
};

std::optional<Picture> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

bool WritePng(const fs::path& path, const Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) != 0;
}

// The reference dimmed to a pale grey, and every pixel that differs in red.
Picture Difference(const Picture& reference, const Picture& actual) {
  Picture diff = reference;
  for (int y = 0; y < diff.height; ++y) {
    for (int x = 0; x < diff.width; ++x) {
      std::uint8_t* p = &diff.rgb[(static_cast<std::size_t>(y) * diff.width + x) * 3];
      if (reference.At(x, y) != actual.At(x, y)) {
        p[0] = 255, p[1] = 0, p[2] = 0;
      } else {
        const int grey = (p[0] + p[1] + p[2]) / 3;
        p[0] = p[1] = p[2] = static_cast<std::uint8_t>(200 + grey * 55 / 255);
      }
    }
  }
  return diff;
}

std::string Hex(std::uint32_t rgb) {
  std::ostringstream out;
  out << std::hex << "#" << ((rgb >> 20) & 15) << ((rgb >> 16) & 15) << ((rgb >> 12) & 15) << ((rgb >> 8) & 15)
      << ((rgb >> 4) & 15) << (rgb & 15);
  return out.str();
}

// Whether this run renews the reference: LOGBOOK_RENEW_GOLDEN is "all" or lists names.
bool Renewing(const std::string& name) {
  const char* renew = std::getenv("LOGBOOK_RENEW_GOLDEN");
  if (renew == nullptr || *renew == '\0') return false;
  std::string list = std::string(",") + renew + ",";
  return list == ",all," || list.find("," + name + ",") != std::string::npos;
}

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Makes the picture of a row in the directory `dir`; returns its path.
fs::path Make(const Golden& golden, const fs::path& dir) {
  const fs::path build = LOGBOOK_BINARY_DIR;
  fs::create_directories(dir / "shots");
  std::string command;
  if (golden.command != nullptr) {
    command = golden.command;
    auto fill = [&](const std::string& key, const std::string& value) {
      for (std::size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), value);
    };
    fill("{tool}", Quoted(build.string()));
    fill("{out}", Quoted((dir / "picture.png").string()));
    command += " >" + Quoted((dir / "out.txt").string()) + " 2>&1";
  } else {
    std::ofstream(dir / "keys.txt") << golden.keys;
    command = "cd " + Quoted(dir.string()) +
              " && env -u LOGBOOK_FAULTS -u LOGBOOK_DISK_FREE -u LOGBOOK_ADAPTER -u LOGBOOK_PRINTER"
              " LOGBOOK_VIDEO=headless LOGBOOK_KEYS=keys.txt LOGBOOK_SHOTS=shots"
              " LOGBOOK_CLOCK='2026-01-05 08:30:00' LOGBOOK_PRINTER=dir:PRINTOUT LOGBOOK_DATA_DIR=" +
              Quoted((build / "data").string()) + " " + golden.env + " " + Quoted((build / "logbook").string()) +
              " >out.txt 2>&1";
    if (golden.then != nullptr) {
      std::string then = golden.then;
      then.replace(then.find("{tool}"), 6, Quoted(build.string()));
      command += "; " + then + " >>out.txt 2>&1";
    }
  }
  const int status = std::system(command.c_str());
  if (golden.command != nullptr) {
    EXPECT_EQ(status, 0) << command;
    return dir / "picture.png";
  }
  return dir / (golden.picture != nullptr ? fs::path(golden.picture)
                                          : fs::path("shots") / (std::string(golden.name) + ".png"));
}

void PrintTo(const Golden& golden, std::ostream* os) { *os << golden.name; }

class GoldenPicture : public ::testing::TestWithParam<Golden> {};

TEST_P(GoldenPicture, MatchesItsReference) {
  const Golden& golden = GetParam();
  const fs::path references = fs::path(LOGBOOK_SOURCE_DIR) / "tests" / "golden";
  const fs::path reference =
      references / (std::string(golden.reference != nullptr ? golden.reference : golden.name) + ".png");
  // A directory of this run's own: other builds may run the same rows at once.
  testing_support::ScratchDir work;
  const fs::path made = Make(golden, work.path());
  std::optional<Picture> actual = ReadPng(made);
  if (!actual || HasFailure()) work.Keep();  // its out.txt says what went wrong
  ASSERT_TRUE(actual) << golden.name << ": the run made no picture " << made << " (see "
                      << made.parent_path() / "out.txt"
                      << ")";

  const fs::path actualPath = references / (std::string(golden.name) + "-ACTUAL.png");
  const fs::path diffPath = references / (std::string(golden.name) + "-DIFF.png");
  fs::remove(actualPath);
  fs::remove(diffPath);
  // A row held to another's reference only compares: that row renews it.
  if (golden.reference == nullptr && Renewing(golden.name)) {
    ASSERT_TRUE(WritePng(reference, *actual)) << reference;
    return;
  }
  std::optional<Picture> expected = ReadPng(reference);
  if (!expected) {
    ASSERT_TRUE(WritePng(reference, *actual)) << reference;
    FAIL() << golden.name << ": no reference yet; the candidate is " << reference
           << ": look at it, and commit it if it is right";
  }
  if (expected->width != actual->width || expected->height != actual->height) {
    WritePng(actualPath, *actual);
    FAIL() << golden.name << ": " << actual->width << " x " << actual->height << ", the reference is "
           << expected->width << " x " << expected->height << "; see " << actualPath;
  }
  int differing = 0;
  std::optional<std::pair<int, int>> first;
  for (int y = 0; y < actual->height; ++y)
    for (int x = 0; x < actual->width; ++x)
      if (actual->At(x, y) != expected->At(x, y)) {
        if (!first) first = {x, y};
        ++differing;
      }
  if (!first) return;
  WritePng(actualPath, *actual);
  WritePng(diffPath, Difference(*expected, *actual));
  const auto [x, y] = *first;
  ADD_FAILURE() << golden.name << ": " << differing << " pixels differ; the first at (" << x << ", " << y << ") is "
                << Hex(actual->At(x, y)) << ", the reference has " << Hex(expected->At(x, y)) << "; see " << actualPath
                << " and " << diffPath;
}

std::string RowName(const ::testing::TestParamInfo<Golden>& info) {
  std::string name = info.param.name;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Screens, GoldenPicture, ::testing::ValuesIn(kGoldens), RowName);

// Text keeps clear of every line of its screen: the screen is drawn again without its
// text, and no pixel of the text may touch (or lie on) a pixel of another colour than
// the one it is written on. Printouts and the glyph sheet have no lines to keep clear of.
class ScreenText : public ::testing::TestWithParam<Golden> {};

TEST_P(ScreenText, KeepsClearOfEveryLine) {
  const Golden& golden = GetParam();
  if (golden.command != nullptr || golden.picture != nullptr) GTEST_SKIP() << "not a screen";
  testing_support::ScratchDir work;
  const std::string blankEnv = std::string(golden.env) + " LOGBOOK_TEXT=off";
  Golden blank = golden;
  blank.env = blankEnv.c_str();
  const std::optional<Picture> with = ReadPng(Make(golden, work.path() / "with"));
  const std::optional<Picture> without = ReadPng(Make(blank, work.path() / "without"));
  if (!with || !without) work.Keep();
  ASSERT_TRUE(with && without) << golden.name << ": a run made no picture, see " << work.path();
  ASSERT_NE(with->rgb, without->rgb) << golden.name << ": the screen drawn without its text is the same";

  int touching = 0;
  std::ostringstream where;
  for (int y = 0; y < with->height; ++y) {
    for (int x = 0; x < with->width; ++x) {
      if (with->At(x, y) == without->At(x, y)) continue;  // not ink of the text
      const std::uint32_t ground = without->At(x, y);
      bool touches = false;
      for (int dy = -1; dy <= 1 && !touches; ++dy)
        for (int dx = -1; dx <= 1 && !touches; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= with->width || ny >= with->height) continue;
          touches = without->At(nx, ny) != ground;
        }
      if (!touches) continue;
      if (touching++ < 8) where << " (" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(touching, 0) << golden.name << ": text touches a line at" << where.str();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenText, ::testing::ValuesIn(kGoldens), RowName);

}  // namespace
