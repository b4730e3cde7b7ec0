// The help prompt, the viewer's paging and end behaviour on files of several, one and no
// pages and on one with a short trailing part, and its boxes, read off the screen each
// time the program waits for a key.
#include "help/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "critical/critical_error.h"
#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "help/texts.h"
#include "platform/dos_test_support.h"
#include "platform/headless/bios_keys.h"
#include "support/key_feed.h"

namespace help {
namespace {

// PrintTo uses the value as an index into its list of names, so a new box needs a name at the same
// position there.
enum class Box { None, Prompt, Missing, Closing, RetryAbort };

// What the screen showed when a key was read.
struct Look {
  Box box = Box::None;
  int pageNumber = 0;   // the number in the title bar, 0 when none is readable
  std::set<int> rows;   // the line rows (1-10) that carry ink
  bool redrawn = true;  // the page screen was drawn again since the last key

  // While a box is up only its kind is compared, because LookAtScreen returns before it reads the
  // page number, the rows or the mark.
  bool operator==(const Look& other) const {
    if (box != other.box) return false;
    return box != Box::None || (pageNumber == other.pageNumber && rows == other.rows && redrawn == other.redrawn);
  }
  // GoogleTest finds this by argument-dependent lookup and uses it to print a Look when a
  // comparison fails.
  friend void PrintTo(const Look& look, std::ostream* os) {
    // In the order of Box; None prints as "page" and is followed by the number, the rows and, if
    // there was no redraw, "kept".
    const char* names[] = {"page", "prompt", "missing-file box", "closing box", "retry/abort box"};
    *os << names[static_cast<int>(look.box)];
    if (look.box != Box::None) return;
    *os << " " << look.pageNumber << " rows {";
    for (int r : look.rows) *os << r << " ";
    *os << "}" << (look.redrawn ? "" : " kept");
  }
};

// Page expects the screen to have been drawn afresh since the last key; Kept below expects the
// mark left by the previous look to be still there.
Look Page(int number, std::set<int> rows) { return {Box::None, number, std::move(rows), true}; }
Look Kept(int number, std::set<int> rows) { return {Box::None, number, std::move(rows), false}; }
Look Shows(Box box) { return {box, 0, {}, true}; }
const Look kPrompt = Shows(Box::Prompt);
const Look kMissing = Shows(Box::Missing);
const Look kClosing = Shows(Box::Closing);
const Look kRetryAbort = Shows(Box::RetryAbort);

// A single character is looked up as typed text, a longer name as a named key. The name must be
// one the lookup knows, since its result is dereferenced at once.
platform::KeyEvent Key(std::string_view name) {
  if (name.size() == 1) return *platform::headless::KeyForCharacter(name[0]);
  return *platform::headless::KeyForName(name);
}

// A page whose listed rows (1-10) hold a line of '#'.
HelpPage PageWithRows(const std::set<int>& rows) {
  HelpPage page;
  // Rows count from 1 as on the screen, while the lines array counts from 0.
  for (int row : rows) page.lines[row - 1].Assign(gfx::AsciiBytes("########"));
  return page;
}

// The file image is the pages' memory copied one after another, so page k starts at (k - 1) *
// sizeof(HelpPage).
std::string Bytes(const std::vector<HelpPage>& pages) {
  std::string bytes(pages.size() * sizeof(HelpPage), '\0');
  // An empty vector may give a null data pointer, which memcpy must not get even for a length of
  // 0.
  if (!pages.empty()) std::memcpy(bytes.data(), pages.data(), bytes.size());
  return bytes;
}

// The mark lies right of the area scanned for ink (x up to 620) and below the title bar (y up to
// 33), so it changes neither the rows nor the page number of a later look.
constexpr int kMarkX = 630, kMarkY = 200, kMarkColour = 9;

class HelpViewerTest : public dos_test::InTempDirectory {
 protected:
  // Builds a fresh machine whose keyboard holds the given keys. It may be called several times in
  // one test, but looks_ is not cleared here, so such tests clear it themselves.
  void Start(std::vector<std::string_view> keys, std::vector<platform::FaultRule> faults = {},
             platform::Adapter adapter = platform::Adapter::Vga) {
    auto backend = std::make_unique<testing_support::KeyFeedBackend>();
    // Taken before ownership moves into the machine; it points at the backend of the latest Start
    // and is good until that machine goes.
    backend_ = backend.get();
    for (auto name : keys) backend_->keys.push_back(Key(name));
    // Runs as the program waits for a key, before that key acts, so looks_ gets one entry for each
    // key read.
    backend_->probe = [this] { looks_.push_back(LookAtScreen()); };
    platform::Config config;
    config.adapter = adapter;
    config.faults = std::move(faults);
    config.dataDir = dir_.string();  // no installed help file to fall back on
    machine_.emplace(std::move(backend), std::move(config));
    scope_.emplace(*machine_);
    gfx::InitDisplay();
    critical::InstallCriticalErrorHandler();
    // Needs the display set up above, since the bars are drawn and read back as pixels.
    RememberTitleBars();
  }
  void TearDown() override {
    // The scope was made from the machine, so it goes first.
    scope_.reset();
    machine_.reset();
    dos_test::InTempDirectory::TearDown();
  }

  void RunViewer() {
    gfx::SetDrawColor(15);
    platform::DosFile file;
    RunHelpViewer(file);
    // A key left over means that the viewer returned sooner than the test expects.
    EXPECT_TRUE(backend_->keys.empty()) << "keys left unread";
  }

  // The title bar's right end as it looks with each page number, drawn on the hidden page.
  void RememberTitleBars() {
    const int shown = graph::GetActivePage();
    // The two pages are 0 and 1, so 1 - shown is the one not in use; the page in use is put back
    // at the end.
    graph::SetActivePage(1 - shown);
    // Twelve is the page count of the longest help file used here.
    for (int n = 1; n <= 12; ++n) {
      graph::ClearViewPort();
      gfx::SetDrawColor(15);
      // Bars are matched by pixel equality, so the panel, the label's position and the colours
      // must stay the same as those the viewer draws with.
      gfx::FilledPanel({4, 2, 635, 33});
      gfx::ByteString<160> label(texts::kPageLabel.view());
      label.Append(gfx::AsciiBytes(std::to_string(n)));
      gfx::SetColorBlack();
      gfx::DrawText(565, 15, label);
      // A further Start appends twelve more bars. The search takes the first match, so on an
      // unchanged adapter the number stays within 1 to 12.
      titleBars_.push_back(TitleBarEnd());
    }
    graph::ClearViewPort();
    graph::SetActivePage(shown);
  }
  // Reads the active page, x 560 to 632 and y 3 to 32, which takes in the label that starts at x
  // 565.
  static std::vector<int> TitleBarEnd() {
    std::vector<int> pixels;
    for (int y = 3; y <= 32; ++y)
      for (int x = 560; x <= 632; ++x) pixels.push_back(graph::GetPixel(x, y));
    return pixels;
  }

  // Looks for a box first, then reads the page. Looking at a page also changes it: the mark put
  // down at the end is how the next look tells a kept screen from a redrawn one.
  Look LookAtScreen() {
    Look look;
    // Has to be read before this look puts down its own mark.
    bool marked = graph::GetPixel(kMarkX, kMarkY) == kMarkColour;
    // One pixel stands for each box, tested against the colour expected there.
    if (graph::GetPixel(205, 130) == 7)
      look.box = Box::Closing;
    else if (graph::GetPixel(462, 230) == 6)
      look.box = Box::RetryAbort;
    else if (graph::GetPixel(185, 110) == 5)
      look.box = Box::Missing;
    else if (graph::GetPixel(185, 240) == 6)
      look.box = Box::Prompt;
    if (look.box != Box::None) return look;
    auto bar = std::find(titleBars_.begin(), titleBars_.end(), TitleBarEnd());
    // The bar for page n is stored at index n - 1; a bar that matches none gives 0.
    look.pageNumber = bar == titleBars_.end() ? 0 : static_cast<int>(bar - titleBars_.begin()) + 1;
    for (int row = 1; row <= 10; ++row) {
      // Row 1 has its text at y 45, row 2 at 73 and row 10 at 297.
      const int y = 45 + 28 * (row - 1);
      bool ink = false;
      // The band of 27 pixel rows fits the spacing of 28 without overlap: row 1 covers y 36 to 62,
      // row 2 y 64 to 90.
      for (int py = y - 9; py <= y + 17 && !ink; ++py)
        for (int px = 19; px <= 620 && !ink; ++px) ink = graph::GetPixel(px, py) != 0;
      if (ink) look.rows.insert(row);
    }
    look.redrawn = !marked;
    graph::PutPixel(kMarkX, kMarkY, kMarkColour);
    return look;
  }

  testing_support::KeyFeedBackend* backend_ = nullptr;
  std::optional<platform::Machine> machine_;
  std::optional<platform::MachineScope> scope_;
  std::vector<std::vector<int>> titleBars_;
  std::vector<Look> looks_;
};

// looks[i] is the screen as keys[i] is read, so the two lists have the same length.
struct PagingCase {
  const char* name;
  std::vector<std::string_view> keys;
  std::vector<Look> looks;
};

TEST_F(HelpViewerTest, PagesThroughThreePages) {
  // In the first case the third PgDn is read with page 3 on view and brings up the closing box,
  // which Enter then ends. A second End on the last page does the same.
  const std::vector<PagingCase> cases = {
      {"PgDn to the end and past it",
       {"PgDn", "PgDn", "PgDn", "Enter"},
       {Page(1, {1}), Page(2, {2}), Page(3, {3}), kClosing}},
      {"Enter pages like PgDn",
       {"Enter", "Enter", "Enter", "Enter"},
       {Page(1, {1}), Page(2, {2}), Page(3, {3}), kClosing}},
      {"moves back from the last page after a rewind",
       {"End", "PgUp", "Home", "End", "End", "Enter"},
       {Page(1, {1}), Page(3, {3}), Page(2, {2}), Page(1, {1}), Page(3, {3}), kClosing}},
      {"Home on the last page", {"End", "Home", "Esc", "Enter"}, {Page(1, {1}), Page(3, {3}), Page(1, {1}), kClosing}},
      {"PgUp and Home on page 1 keep it without a redraw",
       {"PgUp", "Home", "PgDn", "Esc", "Enter"},
       {Page(1, {1}), Kept(1, {1}), Kept(1, {1}), Page(2, {2}), kClosing}},
      {"PgUp in the middle", {"PgDn", "PgUp", "Esc", "Enter"}, {Page(1, {1}), Page(2, {2}), Page(1, {1}), kClosing}},
      {"other keys are ignored; keypad keys act by scan code",
       {"x", "Up", "F1", "KP3", "KP9", "KP1", "KP7", "Esc", "Enter"},
       {Page(1, {1}), Kept(1, {1}), Kept(1, {1}), Kept(1, {1}), Page(2, {2}), Page(1, {1}), Page(3, {3}), Page(1, {1}),
        kClosing}},
      {"only Enter closes the closing box", {"Esc", "Esc", "x", "Enter"}, {Page(1, {1}), kClosing, kClosing, kClosing}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    looks_.clear();
    // The file and the machine are made anew for each case, so no position in the file carries
    // over.
    MakeFile(kHelpFileName, Bytes({PageWithRows({1}), PageWithRows({2}), PageWithRows({3})}));
    Start(c.keys);
    RunViewer();
    EXPECT_EQ(looks_, c.looks);
  }
}

TEST_F(HelpViewerTest, EveryPagingKeyEndsAFileOfOnePage) {
  // Here page 1 is also the last page, so even PgUp and Home, which leave page 1 of a longer file
  // in place, lead to the closing box.
  for (std::string_view key : {"Enter", "PgDn", "End", "Home", "Esc", "PgUp"}) {
    SCOPED_TRACE(std::string(key));
    looks_.clear();
    MakeFile(kHelpFileName, Bytes({PageWithRows({4, 5})}));
    Start({key, "Enter"});
    RunViewer();
    EXPECT_EQ(looks_, (std::vector<Look>{Page(1, {4, 5}), kClosing}));
  }
}

TEST_F(HelpViewerTest, EmptyFileGoesStraightToTheClosingBox) {
  MakeFile(kHelpFileName, "");
  Start({"Enter"});
  RunViewer();
  EXPECT_EQ(looks_, std::vector<Look>{kClosing});
}

// Two whole pages with every row written, then 400 bytes: two lines whole and the
// third cut inside its slot.
TEST_F(HelpViewerTest, ShortTrailingPartIsALastPageWithoutLeftovers) {
  const std::set<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // The two full pages come first so that text left from an earlier read would show up as ink in
  // rows 4 to 10 of the short one.
  std::string bytes = Bytes({PageWithRows(all), PageWithRows(all), PageWithRows({1, 3})});
  bytes.resize(2 * sizeof(HelpPage) + 400);
  const std::vector<PagingCase> cases = {
      {"paged to", {"PgDn", "PgDn", "PgDn", "Enter"}, {Page(1, all), Page(2, all), Page(3, {1, 3}), kClosing}},
      {"counted by End and PgUp",
       {"End", "PgUp", "PgUp", "End", "End", "Enter"},
       {Page(1, all), Page(3, {1, 3}), Page(2, all), Page(1, all), Page(3, {1, 3}), kClosing}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    looks_.clear();
    MakeFile(kHelpFileName, bytes);
    Start(c.keys);
    RunViewer();
    EXPECT_EQ(looks_, c.looks);
  }
}

TEST_F(HelpViewerTest, PageNumberIsNotPadded) {
  std::vector<HelpPage> pages;
  // Pages 1 and 11 both use row 1, and pages 2 and 12 row 2, so those pairs differ just by the
  // number in the title bar.
  for (int k = 1; k <= 12; ++k) pages.push_back(PageWithRows({(k - 1) % 10 + 1}));
  MakeFile(kHelpFileName, Bytes(pages));
  // Nine PgDn reach page 10, PgUp goes back to 9 and End jumps to 12; with Esc and Enter that
  // makes 13 keys and 13 looks.
  Start({"PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgUp", "End", "Esc", "Enter"});
  RunViewer();
  std::vector<Look> expected;
  for (int k = 1; k <= 10; ++k) expected.push_back(Page(k, {(k - 1) % 10 + 1}));
  expected.push_back(Page(9, {9}));
  expected.push_back(Page(12, {2}));
  expected.push_back(kClosing);
  EXPECT_EQ(looks_, expected);
}

TEST_F(HelpViewerTest, MissingFileGivesTheNoticeUntilEnter) {
  // No help file is made here. Esc and x leave the notice up, and the single tone checked below
  // shows that ignored keys do not sound it again.
  Start({"Esc", "x", "Enter"});
  RunViewer();
  EXPECT_EQ(looks_, (std::vector<Look>{kMissing, kMissing, kMissing}));
  EXPECT_EQ(backend_->tones, std::vector<std::uint32_t>{440});
}

// The file is closed before it is opened again for paging; a fault there is met with
// the Retry/Abort box.
TEST_F(HelpViewerTest, FailedSecondOpeningAsksRetryOrAbort) {
  const platform::FaultRule closeFails{platform::FileOp::Close, "help.vga", EIO, 1};
  MakeFile(kHelpFileName, Bytes({PageWithRows({2})}));

  // The box ignores x; r tries again and gets through to page 1, after which the viewer runs as
  // usual.
  Start({"x", "r", "Esc", "Enter"}, {closeFails});
  RunViewer();
  EXPECT_EQ(looks_, (std::vector<Look>{kRetryAbort, kRetryAbort, Page(1, {2}), kClosing}));

  looks_.clear();
  // Abort leaves the viewer at once, with neither a page nor the closing box, so just one key is
  // read.
  Start({"A"}, {closeFails});
  RunViewer();
  EXPECT_EQ(looks_, std::vector<Look>{kRetryAbort});

  // A failure DOS reports as no critical error gets a blank answer: straight back.
  looks_.clear();
  Start({}, {{platform::FileOp::Close, "HELP.VGA", ENOSPC, 1}});
  RunViewer();
  EXPECT_TRUE(looks_.empty());
}

TEST_F(HelpViewerTest, PromptWaitsForEnterOrEsc) {
  Start({"x", "Alt+X", "Enter"});
  // Alt with ] delivers the scan code 27, which is not the Esc key.
  backend_->keys.insert(backend_->keys.begin() + 2, platform::KeyEvent{0, 27});
  EXPECT_EQ(AskHelpPrompt(), HelpChoice::Open);
  EXPECT_EQ(looks_, (std::vector<Look>{kPrompt, kPrompt, kPrompt, kPrompt}));
  EXPECT_TRUE(backend_->keys.empty());
  EXPECT_EQ(backend_->tones, std::vector<std::uint32_t>{440});

  backend_->keys.push_back(Key("Esc"));
  EXPECT_EQ(AskHelpPrompt(), HelpChoice::Back);
}

TEST_F(HelpViewerTest, ShowHelpOffersThePromptAndRunsTheViewer) {
  for (auto adapter : {platform::Adapter::Vga, platform::Adapter::Hercules}) {
    SCOPED_TRACE(adapter == platform::Adapter::Vga ? "VGA" : "Hercules");
    MakeFile(kHelpFileName, Bytes({PageWithRows({1}), PageWithRows({2})}));
    looks_.clear();
    // Esc at the prompt returns without the viewer, hence the single look.
    Start({"Esc"}, {}, adapter);
    ShowHelp();
    EXPECT_TRUE(backend_->keys.empty());
    if (adapter == platform::Adapter::Vga) {
      EXPECT_EQ(looks_, std::vector<Look>{kPrompt});
    }

    looks_.clear();
    Start({"Enter", "PgDn", "PgDn", "Enter"}, {}, adapter);
    ShowHelp();
    EXPECT_TRUE(backend_->keys.empty());
    if (adapter == platform::Adapter::Vga) {
      EXPECT_EQ(looks_, (std::vector<Look>{kPrompt, Page(1, {1}), Page(2, {2}), kClosing}));
    } else {
      // The box and mark colours are not told apart on this display, so the looks are checked by
      // their count and by the rows with ink on the two pages.
      ASSERT_EQ(looks_.size(), 4u);
      EXPECT_EQ(looks_[1].rows, std::set<int>{1});
      EXPECT_EQ(looks_[2].rows, std::set<int>{2});
    }
  }
}

TEST_F(HelpViewerTest, DrawHelpPageDrawsEachLineInItsRowUpToItsCapacity) {
  Start({});
  HelpPage page;
  // 159 skipped codes, then a letter: drawn only if all 160 bytes are.
  std::vector<std::uint8_t> longLine(159, 96);
  longLine.push_back('I');
  page.lines[0].Assign(longLine);
  page.lines[1] = page.lines[0];
  page.lines[1].length = 255;  // a damaged length reads as the capacity
  page.lines[9].Assign(gfx::AsciiBytes("I"));

  // The page is drawn in the current colour; each lit pixel is checked against it below.
  gfx::SetDrawColor(12);
  DrawHelpPage(page);
  std::set<std::pair<int, int>> drawn;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (graph::GetPixel(x, y) != 0) {
        EXPECT_EQ(graph::GetPixel(x, y), 12);
        drawn.insert({x, y});
      }

  // The expected picture has the letter alone at x 19 in rows 1, 2 and 10, because the 159 skipped
  // codes before it take up no width.
  graph::ClearViewPort();
  gfx::SetDrawColor(12);
  for (int y : {45, 73, 297}) gfx::DrawText(19, static_cast<std::int16_t>(y), gfx::AsciiBytes("I"));
  std::set<std::pair<int, int>> expected;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      if (graph::GetPixel(x, y) != 0) expected.insert({x, y});
  EXPECT_EQ(drawn, expected);
}

}  // namespace
}  // namespace help
