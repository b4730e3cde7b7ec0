// The month browser's own keys: F2 (today), F3 (the calendar page) and F4 or Ctrl-F
// (the search), on both displays, over a folder with gaps and damaged month files.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "gfx/text_literal.h"
#include "monthlog/browser_texts.h"
#include "monthlog/calendar_page.h"
#include "monthlog/calendar_texts.h"
#include "monthlog/day_page.h"
#include "monthlog/day_texts.h"
#include "monthlog/month_file.h"
#include "monthlog/month_folder.h"
#include "monthlog/month_browser.h"
#include "monthlog/month_search.h"
#include "monthlog/results_page.h"
#include "screen_test_support.h"

namespace monthlog {
namespace {

using gfx::AsciiBytes;

// Day and slot count from 1 here; SetUp subtracts 1 from both to index the records and their
// slots.
struct Entry {
  int day;
  int slot;
  std::string text;  // in the program's code
};

// Copies the bytes as they are, with no conversion, so that they can be joined and compared as
// strings.
std::string Code(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// The folder every case starts from. MAR2024 is missing; MAY2024 is damaged (a length
// byte past 130 on day 2 and a short last record); JUN2024.DTA is a directory.
struct Folder {
  std::string name;
  // The number of day records written, which can be less than the month's length: MAY2024 gets 10,
  // and after SetUp cuts its end 9 whole ones are left.
  int days;
  std::vector<Entry> entries;
};
const std::vector<Folder>& TestFolder() {
  // Eight slots hold "meeting" in some mix of case: one in December, three in January, one each in
  // February and April, and two in May. The expected counts and stops below rest on these entries.
  static const std::vector<Folder> folder = {
      {"DEC2023.DTA", 31, {{31, 1, "meeting z"}}},
      {"JAN2024.DTA",
       31,
       {{3, 1, "Meeting A"},
        {7, 1, Code(LB_TEXT("ประชุมใหญ่").view())},
        {20, 5, "meeting b"},
        {20, 7, "at the MEETING"},
        {20, 9, "lunch"}}},
      {"FEB2024.DTA", 29, {{10, 2, "meeting c"}}},
      {"APR2024.DTA", 30, {{1, 10, "Meeting d"}}},
      {"MAY2024.DTA", 10, {{2, 1, "meeting hidden"}, {5, 3, "xmeetingx"}}},
  };
  return folder;
}

constexpr platform::Adapter kBothDisplays[] = {platform::Adapter::Vga, platform::Adapter::Hercules};

class BrowserJumpsTest : public monthlog_test::ScreenTest {
 protected:
  // Writes the month files as raw day records, before a test starts its machine.
  void SetUp() override {
    monthlog_test::ScreenTest::SetUp();
    for (const Folder& month : TestFolder()) {
      // Days without an entry stay as default records with empty slots.
      std::vector<DayRecord> records(static_cast<std::size_t>(month.days));
      for (const Entry& e : month.entries)
        records[static_cast<std::size_t>(e.day - 1)].slots[static_cast<std::size_t>(e.slot - 1)].Assign(
            AsciiBytes(e.text));
      std::string bytes;
      for (const DayRecord& r : records) {
        const auto raw = DayRecordBytes(r);
        bytes.append(raw.begin(), raw.end());
      }
      if (month.name == "MAY2024.DTA") {
        // Overwrites the length byte that opens day 2. The text behind it is untouched, and the
        // search cases still expect to find "meeting hidden" there.
        bytes[kDayRecordBytes] = static_cast<char>(200);  // day 2, slot 1
        bytes.resize(bytes.size() - 100);                 // day 10 is not whole
      }
      MakeFile(month.name, bytes);
    }
    // Has a month file's name but is no file, so neither paging nor the key for today may go to
    // it.
    std::filesystem::create_directory("JUN2024.DTA");
  }

  // The value a colour leaves in the page: on Hercules every colour but 0 is the one bit.
  int Colour(int colour) const { return adapter_ == platform::Adapter::Hercules && colour != 0 ? 1 : colour; }

  // True when the text, drawn in colour 0 on a bar, is what the page on view shows there.
  bool ShowsOnBar(std::int16_t x, std::int16_t y, std::span<const std::uint8_t> text) {
    return ShowsWhereDrawn(x, y, text, 15, Colour(15), 0);
  }

  // The year is shown 543 higher than the key's, so 2024 reads 2567.
  static gfx::ByteString<160> Heading(MonthKey month) {
    gfx::ByteString<160> heading(texts::kPromptMonth.view());
    heading.Append(MonthCodes[static_cast<std::size_t>(month.month - 1)].name);
    heading.Append(texts::kHeaderYear.view());
    heading.Append(AsciiBytes(std::to_string(month.year + 543)));
    return heading;
  }

  // "cal:FEB2024@9" for the calendar page, with the day its cursor is on.
  std::optional<std::string> CalendarOnView() {
    // The title tells the calendar from the other pages; nullopt lets Seen try the next kind of
    // page.
    if (!ShowsOnBar(14, 14, texts::kCalendarTitle.view())) return std::nullopt;
    // Tries the heading of each month from December 2023 to December 2024; a calendar outside that
    // range reads as "cal:?".
    for (MonthKey month{2023, 12}; month <= MonthKey{2024, 12}; month = NextMonth(month)) {
      const gfx::ByteString<160> heading = Heading(month);
      if (!ShowsOnBar(gfx::CentreX(heading.view()), 14, heading.view())) continue;
      // The cursor's cell is the one filled.
      int best = 0, cursor = 0;
      // The cell with the most lit pixels wins. A plain test for colour would not do, since on
      // Hercules the day numbers leave the same value as the cursor's filling.
      for (int day = 1; day <= DaysIn(month); ++day) {
        // Cells are 88 by 24 pixels from (12, 62). January 2024 starts on a Monday, so day 9 has
        // index 1 + 9 - 1 = 9, which is column 2, row 1, at (188, 86).
        const int index = WeekdayOf(month, 1) + day - 1;
        const int x = 12 + 88 * (index % 7), y = 62 + 24 * (index / 7);
        const int filled = CountShown(y + 3, y + 21, Colour(14), x + 3, x + 84);
        if (filled > best) best = filled, cursor = day;
      }
      return "cal:" + Code(MonthCodeText(month).view()) + "@" + std::to_string(cursor);
    }
    return "cal:?";
  }

  // "JAN2024/20*5*7": the day page on view, with the slots that carry the found mark.
  std::string DayOnView() {
    std::string seen = "?";
    // Builds the header of each day in the range and compares it with the last header line; when
    // none matches the result stays "?".
    for (MonthKey month{2023, 12}; month <= MonthKey{2024, 12}; month = NextMonth(month)) {
      for (int day = 1; day <= 31; ++day) {
        gfx::ByteString<130> header(texts::kHeaderDay.view());
        header.Append(AsciiBytes(std::to_string(day)));
        header.Append(texts::kHeaderMonth.view());
        header.Append(MonthCodes[static_cast<std::size_t>(month.month - 1)].name);
        header.Append(texts::kHeaderYear.view());
        header.Append(AsciiBytes(std::to_string(month.year + 543)));
        if (header == LastHeaderLine()) seen = Code(MonthCodeText(month).view()) + "/" + std::to_string(day);
      }
    }
    // A found mark is looked for in a narrow strip, x 68 to 72, beside the slot; slot 5 is looked
    // for at y 160 to 168.
    for (int slot = 1; slot <= 10; ++slot)
      if (CountShown(28 * slot + 20, 28 * slot + 28, Colour(12), 68, 72) > 0) seen += "*" + std::to_string(slot);
    return seen;
  }

  // "none", "none-back" or "none-all" for the box that says nothing more was found,
  // with "!FEB2024" when its bottom bar names a month that could not be read.
  std::optional<std::string> NothingBoxOnView() {
    const std::pair<std::span<const std::uint8_t>, const char*> boxes[] = {
        {texts::kNothingMoreForward.view(), "none"},
        {texts::kNothingMoreBackward.view(), "none-back"},
        {texts::kNothingFoundAtAll.view(), "none-all"}};
    for (const auto& [text, name] : boxes) {
      // The three messages share a place on the screen, so the text itself tells which box is up.
      if (!Shows(gfx::CentreX(text), 145, text, Colour(14))) continue;
      std::string seen = name;
      // These are the two months that the tests in this class make unreadable; another month's
      // name in the bar would not appear in the result.
      for (const char* month : {"FEB2024", "APR2024"}) {
        gfx::ByteString<160> line(texts::kUnreadableMonths.view());
        line.Append(AsciiBytes(month));
        if (ShowsOnBar(gfx::CentreX(line.view()), 326, line.view())) seen += std::string("!") + month;
      }
      return seen;
    }
    return std::nullopt;
  }

  // "list8@3": the list of results, with the count it shows and the row of the chosen
  // line on its page.
  std::optional<std::string> ListOnView() {
    if (!ShowsOnBar(14, 14, texts::kResultsTitle.view())) return std::nullopt;
    std::string count = "?";
    // The count is found by trying numbers 0 to 20, so a longer list would read as "?".
    for (int n = 0; n <= 20; ++n) {
      gfx::ByteString<160> text(texts::kResultsCountBefore.view());
      text.Append(AsciiBytes(std::to_string(n)));
      text.Append(texts::kResultsCountAfter.view());
      // The count ends at x 626, so its left end moves with the number of 8-pixel cells in the
      // text.
      if (ShowsOnBar(static_cast<std::int16_t>(626 - 8 * gfx::CountedCells(text.view())), 14, text.view()))
        count = std::to_string(n);
    }
    // A line's strip is 622 by 17 pixels, 10574 in all, so a filled bar is well past 5000. An
    // empty list has no bar and keeps row -1, seen as "list0@-1".
    int best = 5000, row = -1;  // the chosen line's bar, not a line's text
    for (int r = 0; r < 12; ++r) {
      const int filled = CountShown(44 + 20 * r - 2, 44 + 20 * r + 14, Colour(3), 9, 630);
      if (filled > best) best = filled, row = r;
    }
    return "list" + count + "@" + std::to_string(row);
  }

  // Names what is on view. Boxes are asked about before pages, as the page beneath a box could
  // still be recognised; the day page comes last and needs no title of its own to be tried.
  std::string Seen() {
    if (Shows(gfx::CentreX(texts::kBrowserClosing), 145, texts::kBrowserClosing.view(), Colour(14))) return "C";
    if (auto none = NothingBoxOnView()) return *none;
    if (Shows(60, 158, texts::kSearchLabel.view(), Colour(14))) return "ask";
    if (auto list = ListOnView()) return *list;
    if (auto calendar = CalendarOnView()) return *calendar;
    return DayOnView();
  }

  // A browsing run: from the month file `start`, `keys` give `seen` (what was on view at
  // each key read).
  struct BrowsingCase {
    const char* what;
    const char* start;
    // Keys in angle brackets are named ones. A backtick stands before Latin text; the Thai case
    // has none, and its letters are typed in the Thai layout.
    std::string keys;
    // One word for each look, separated by spaces, such as "JAN2024/1 ask JAN2024/3*1 C", where C
    // is the closing box.
    std::string seen;
  };
  // Each case on both displays; none of them writes a file or leaves a status pending.
  void ExpectBrowsing(std::span<const BrowsingCase> cases) {
    for (const platform::Adapter adapter : kBothDisplays) {
      // Set before Browse, which starts the machine; Colour reads it too when the screen is
      // examined.
      adapter_ = adapter;
      for (const BrowsingCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (adapter == platform::Adapter::Vga ? " (vga)" : " (herc)"));
        // Taken for each case, so a write is blamed on the run that made it.
        const auto before = Snapshot();
        EXPECT_EQ(Browse(c.start, c.keys), c.seen);
        EXPECT_EQ(Snapshot(), before) << "browsing writes nothing";
        EXPECT_EQ(platform::IoResult(), 0);
      }
    }
  }
  // Given to the machine at the start of each run, so a test sets it once, before its cases.
  std::vector<platform::FaultRule> faults_;

  // Runs the browser on `name` and gives what was on view at each key read.
  std::string Browse(const std::string& name, std::string_view keys) {
    std::filesystem::remove(SoundLogPath());  // a run without a tone leaves the log as it was
    StartMachine(keys, faults_);
    std::string seen;
    // The keys typed into the search question count as one look.
    scripted_->backend->probe = [&] {
      const std::string now = Seen();
      // Each letter typed is a key read of its own, so without this "meeting" would give a row of
      // "ask" words. A question asked again after another screen still counts anew.
      if (now == "ask" && seen.ends_with("ask")) return;
      seen += (seen.empty() ? "" : " ") + now;
    };
    platform::DosFile file;
    file.Assign(name);
    gfx::ByteString<130> fileName(AsciiBytes(name));
    // The browser gets a file with a name but not yet open, and must hand it back closed.
    MonthBrowser(file, fileName);
    // The probe refers to the local string, so it is taken off before this function returns.
    scripted_->backend->probe = nullptr;
    EXPECT_FALSE(file.IsOpen());
    // Keys left over would mean that the browser ended before the script did.
    EXPECT_EQ(KeysLeft(), 0u);
    return seen;
  }

  // Every month file's bytes (as a hash) and time stamp, to show that nothing was
  // written; the write test's own file is left out.
  std::map<std::string, std::pair<std::size_t, std::filesystem::file_time_type>> Snapshot() const {
    std::map<std::string, std::pair<std::size_t, std::filesystem::file_time_type>> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      // Directories are passed over, JUN2024.DTA among them. The time stamp is kept beside the
      // hash so that a rewrite with the same bytes is noticed too.
      if (entry.is_regular_file() && name != "DUMMY.FIL")
        files[name] = {std::hash<std::string>{}(Contents(name)), entry.last_write_time()};
    }
    return files;
  }
};

// The search stops once per day, not per slot: January 20 matches in slots 5 and 7 and is one
// stop, "JAN2024/20*5*7". Closing the box that ends a search leaves the same day on view without
// its marks, as "MAY2024/5".
TEST_F(BrowserJumpsTest, SearchGoesBothWaysThroughTheMonthFilesAndSaysWhenNothingMoreIsFound) {
  // "none" means that the text exists in the other direction, "none-all" that it is nowhere. From
  // January, "meeting z" forward gives "none", as its one match is in December 2023, while "zebra"
  // gives "none-all" both ways.
  const BrowsingCase cases[] = {
      {"day by day, across month ends, past a gap, over a damaged file and its damaged slot, to the last file",
       "JAN2024.DTA", "<F4>`meeting<Enter><F4><F4><F4><F4><F4><F4><Enter><Esc><Enter>",
       "JAN2024/1 ask JAN2024/3*1 JAN2024/20*5*7 FEB2024/10*2 APR2024/1*10 MAY2024/2*1 MAY2024/5*3 none MAY2024/5 C"},
      {"backward from the last day to the first file", "MAY2024.DTA",
       "<End><Shift+F4>`meeting<Enter><Shift+F4><Shift+F4><Shift+F4><Shift+F4><Shift+F4><Shift+F4><Shift+F4>"
       "<Enter><Esc><Enter>",
       "MAY2024/1 MAY2024/9 ask MAY2024/5*3 MAY2024/2*1 APR2024/1*10 FEB2024/10*2 JAN2024/20*5*7 JAN2024/3*1 "
       "DEC2023/31*1 none-back DEC2023/31 C"},
      {"the two directions go on from the found day", "JAN2024.DTA",
       "<F4>`meeting<Enter><F4><Shift+F4><Shift+F4><F4><Esc><Enter>",
       "JAN2024/1 ask JAN2024/3*1 JAN2024/20*5*7 JAN2024/3*1 DEC2023/31*1 JAN2024/3*1 C"},
      {"Ctrl-F is the same key", "JAN2024.DTA", "<Ctrl+F>`MEETING<Enter><F4><Ctrl+F><Esc><Enter>",
       "JAN2024/1 ask JAN2024/3*1 JAN2024/20*5*7 FEB2024/10*2 C"},
      {"from the day on view, which counts", "JAN2024.DTA", "<End><F4>`MeEtInG<Enter><Esc><Enter>",
       "JAN2024/1 JAN2024/31 ask FEB2024/10*2 C"},
      {"paging away asks again; typing replaces the offered text", "JAN2024.DTA",
       "<F4>`lunch<Enter><PgUp><F4>`meeting<Enter><Esc><Enter>",
       "JAN2024/1 ask JAN2024/20*9 JAN2024/19 ask JAN2024/20*5*7 C"},
      {"Enter takes the offered text, Esc in the box searches nothing", "JAN2024.DTA",
       "<F4>`lunch<Enter><Home><F4><Esc><F4><Enter><Esc><Enter>",
       "JAN2024/1 ask JAN2024/20*9 JAN2024/1 ask JAN2024/1 ask JAN2024/20*9 C"},
      {"Backspace clears the offered text", "JAN2024.DTA", "<F4>`lunch<Enter><Home><F4><Backspace><Enter><Esc><Enter>",
       "JAN2024/1 ask JAN2024/20*9 JAN2024/1 ask JAN2024/1 C"},
      {"Thai, typed in the Thai layout", "JAN2024.DTA", "<F4>xit=6,<Enter><Esc><Enter>", "JAN2024/1 ask JAN2024/7*1 C"},
      {"an empty text searches nothing", "JAN2024.DTA", "<F4><Enter><Esc><Enter>", "JAN2024/1 ask JAN2024/1 C"},
      {"nothing more in the last file", "MAY2024.DTA",
       "<F4>`meeting<Enter><F4><PgDn><F4>`meeting<Enter><Enter><Esc><Enter>",
       "MAY2024/1 ask MAY2024/2*1 MAY2024/5*3 MAY2024/6 ask none MAY2024/6 C"},
      {"the closing box takes none of the added keys", "JAN2024.DTA",
       "<Esc><F2><F3><F4><Ctrl+F><Shift+F4><F5><Backspace><Enter>", "JAN2024/1 C C C C C C C C"},
      {"forward does not look back, backward does", "JAN2024.DTA",
       "<F4>`meeting z<Enter><Enter><Shift+F4><Enter><Esc><Enter>", "JAN2024/1 ask none JAN2024/1 ask DEC2023/31*1 C"},
      {"nothing at all, either way", "JAN2024.DTA", "<F4>`zebra<Enter><Enter><Shift+F4><Enter><Enter><Esc><Enter>",
       "JAN2024/1 ask none-all JAN2024/1 ask none-all JAN2024/1 C"},
  };
  ExpectBrowsing(cases);
}

TEST_F(BrowserJumpsTest, AMonthThatCannotBeReadIsNamedWhenTheSearchIsDone) {
  // The count of 1000 is far more than a run needs, so February stays unreadable however often the
  // browser tries it.
  faults_ = {{platform::FileOp::Read, "feb2024.dta", EIO, 1000}};
  // "meeting c" is in February alone, so it is not found at all. From January 31 the search passes
  // February and stops in April, and the name appears just in the box at the end. The list drops
  // from eight lines to seven.
  const BrowsingCase cases[] = {
      {"its match is missed, and the box says why", "JAN2024.DTA", "<F4>`meeting c<Enter><Enter><Esc><Enter>",
       "JAN2024/1 ask none-all!FEB2024 JAN2024/1 C"},
      {"passed on the way to a match, it is not named yet", "JAN2024.DTA",
       "<End><F4>`meeting<Enter><F4><F4><F4><Enter><Esc><Enter>",
       "JAN2024/1 JAN2024/31 ask APR2024/1*10 MAY2024/2*1 MAY2024/5*3 none!FEB2024 MAY2024/5 C"},
      {"the list leaves it out", "JAN2024.DTA", "<F5>`meeting<Enter><Esc><Esc><Enter>",
       "JAN2024/1 ask list7@0 JAN2024/1 C"},
  };
  ExpectBrowsing(cases);
}

TEST_F(BrowserJumpsTest, ListOfResultsShowsEverySlotNewestFirstAndGoesToTheDayAndBack) {
  // Rows count from 0, newest first: May 5, May 2, April 1, February 10, January 20 slot 7,
  // January 20 slot 5, January 3, December 31. Two Downs and Enter therefore open April 1. A day
  // opened from the list marks the chosen slot alone, so row 5 gives "JAN2024/20*5" without the 7.
  const BrowsingCase cases[] = {
      {"Enter shows the day, Backspace goes back to the same line", "JAN2024.DTA",
       "<F5>`meeting<Enter><Down><Down><Enter><Backspace><Down><Enter><Esc><Enter>",
       "JAN2024/1 ask list8@0 list8@1 list8@2 APR2024/1*10 list8@2 list8@3 FEB2024/10*2 C"},
      {"two slots of one day are two lines, the later first", "JAN2024.DTA",
       "<F5>`meeting<Enter><End><Up><Up><Enter><Backspace><Up><Enter><Esc><Enter>",
       "JAN2024/1 ask list8@0 list8@7 list8@6 list8@5 JAN2024/20*5 list8@5 list8@4 JAN2024/20*7 C"},
      {"moving stops at both ends", "JAN2024.DTA", "<F5>`meeting<Enter><PgDn><Down><PgUp><Up><Home><Esc><Esc><Enter>",
       "JAN2024/1 ask list8@0 list8@7 list8@7 list8@0 list8@0 list8@0 JAN2024/1 C"},
      {"Esc goes back to the day on view; F4 goes on from the chosen day", "JAN2024.DTA",
       "<End><F5>`meeting<Enter><Esc><F5><Enter><End><Enter><F4><Esc><Enter>",
       "JAN2024/1 JAN2024/31 ask list8@0 JAN2024/31 ask list8@0 list8@7 DEC2023/31*1 JAN2024/3*1 C"},
      {"an empty list takes only Esc", "JAN2024.DTA", "<F5>`zebra<Enter><Enter><Down><Esc><Esc><Enter>",
       "JAN2024/1 ask list0@-1 list0@-1 list0@-1 JAN2024/1 C"},
      {"Backspace without a list is ignored", "JAN2024.DTA", "<Backspace><PgDn><Esc><Enter>",
       "JAN2024/1 JAN2024/1 JAN2024/2 C"},
  };
  ExpectBrowsing(cases);
}

TEST_F(BrowserJumpsTest, ListUnderlinesTheFoundTextOfALongEntryWithinTheLine) {
  // The found text near the end of a long entry: the entry is cut at the front; a found
  // text longer than the line starts it, and its underline ends at the line's end.
  struct Case {
    std::string entry, text;
    // "needle" is 6 cells of 8 pixels, 48 in all. The 60 letters would need 480, but from x 248,
    // three cells into the line, 380 pixels are left up to 628.
    int underline;  // pixels of the chosen line's underline, drawn in colour 0 on its bar
  } cases[] = {
      {std::string(100, 'x') + "needle" + std::string(20, 'y'), "needle", 6 * 8},
      {std::string(10, 'x') + std::string(60, 'n') + "yy", std::string(60, 'n'), 628 - (224 + 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Removes the files made by SetUp, so that the one record written below is the sole match.
    ClearDirectory();
    DayRecord record;
    record.slots[0].Assign(AsciiBytes(c.entry));
    const auto raw = DayRecordBytes(record);
    MakeFile("JAN2025.DTA", std::string(raw.begin(), raw.end()));
    StartMachine("<Esc>");
    const SlotsHolding holding = FindSlotsHolding(AsciiBytes(c.text));
    ASSERT_EQ(holding.slots.size(), 1u);
    // Stays -1 if the page never waits for a key, which then fails the comparison.
    int underline = -1;
    // The first line's text is at y 44 and its underline 15 pixels lower. The bar is in another
    // colour, so pixels of colour 0 in that row belong to the underline.
    scripted_->backend->probe = [&] { underline = CountShown(44 + 15, 44 + 15, 0, 224, 630); };
    std::size_t line = 0;
    // Esc leaves the list without a choice, hence no value.
    EXPECT_FALSE(ResultsPage(holding, AsciiBytes(c.text), line).has_value());
    scripted_->backend->probe = nullptr;
    EXPECT_EQ(underline, c.underline);
  }
}

TEST_F(BrowserJumpsTest, SlotsHoldingATextAreFoundInEveryMonthNewestFirst) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<platform::FaultRule> faults;
    std::string found;
    std::string unreadable;
  } cases[] = {
      {"Latin in either case, a damaged slot as the page shows it",
       "MEETING",
       {},
       "MAY2024/5*3 MAY2024/2*1 APR2024/1*10 FEB2024/10*2 JAN2024/20*7 JAN2024/20*5 JAN2024/3*1 DEC2023/31*1",
       ""},
      {"Thai", Code(LB_TEXT("ประชุม").view()), {}, "JAN2024/7*1", ""},
      {"an unreadable month is named, not searched",
       "meeting",
       {{platform::FileOp::Open, "APR2024.DTA", EIO, 5}},
       "MAY2024/5*3 MAY2024/2*1 FEB2024/10*2 JAN2024/20*7 JAN2024/20*5 JAN2024/3*1 DEC2023/31*1",
       "APR2024"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No keys are needed, as the search function is called directly and no page is opened.
    StartMachine("", c.faults);
    const SlotsHolding holding = FindSlotsHolding(AsciiBytes(c.text));
    std::string found, unreadable;
    for (const FoundSlot& slot : holding.slots) {
      // The day is an index from 0 and gets 1 added; the slot already counts from 1.
      found += (found.empty() ? "" : " ") + Code(MonthCodeText(slot.month).view()) + "/" +
               std::to_string(slot.dayIndex + 1) + "*" + std::to_string(slot.slot);
      // The entry handed back must itself hold the text, also for the damaged slot, whose stored
      // length is out of range.
      EXPECT_TRUE(EntryHolds(slot.entry.view(), AsciiBytes(c.text)));
    }
    for (const MonthKey month : holding.unreadable) unreadable += Code(MonthCodeText(month).view());
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(unreadable, c.unreadable);
  }
}

TEST_F(BrowserJumpsTest, CalendarPageMovesAndGoesBackToTheBrowser) {
  // The day is cut to the month's length and stays cut: 31 becomes 29 in February and is still 29
  // back in January. PgDn from February passes the absent March. In May the cursor may stand on
  // day 10, but Enter there does nothing, as the file has 9 whole days.
  const BrowsingCase cases[] = {
      {"arrows, then Enter shows the day", "JAN2024.DTA", "<F3><Right><Down><Up><Down><Enter><Esc><Enter>",
       "JAN2024/1 cal:JAN2024@1 cal:JAN2024@2 cal:JAN2024@9 cal:JAN2024@2 cal:JAN2024@9 JAN2024/9 C"},
      {"Esc goes back to the day on view, the last one too", "JAN2024.DTA", "<End><F3><Esc><PgUp><Esc><Enter>",
       "JAN2024/1 JAN2024/31 cal:JAN2024@31 JAN2024/31 JAN2024/30 C"},
      {"no move out of the month", "JAN2024.DTA", "<F3><Left><Up><Esc><Esc><Enter>",
       "JAN2024/1 cal:JAN2024@1 cal:JAN2024@1 cal:JAN2024@1 JAN2024/1 C"},
      {"PgDn and PgUp to the nearest months whose files exist, across a gap", "JAN2024.DTA",
       "<End><F3><PgDn><PgDn><PgUp><PgUp><PgUp><Enter><Esc><Enter>",
       "JAN2024/1 JAN2024/31 cal:JAN2024@31 cal:FEB2024@29 cal:APR2024@29 cal:FEB2024@29 cal:JAN2024@29 "
       "cal:DEC2023@29 DEC2023/29 C"},
      {"past the last and the first file nothing more; F2 goes to today's month and day", "MAY2024.DTA",
       "<F3><PgDn><F2><PgUp><PgUp><PgUp><F2><Enter><Esc><Enter>",
       "MAY2024/1 cal:MAY2024@1 cal:MAY2024@1 cal:JAN2024@15 cal:DEC2023@15 cal:DEC2023@15 cal:DEC2023@15 "
       "cal:JAN2024@15 "
       "JAN2024/15 C"},
      {"a day the damaged file lacks cannot be chosen", "MAY2024.DTA",
       "<F3><Down><Right><Right><Enter><Esc><Esc><Enter>",
       "MAY2024/1 cal:MAY2024@1 cal:MAY2024@8 cal:MAY2024@9 cal:MAY2024@10 cal:MAY2024@10 MAY2024/1 C"},
  };
  ExpectBrowsing(cases);
}

TEST_F(BrowserJumpsTest, CalendarPageLaysOutShortLongAndSaturdayMonths) {
  // The months are picked for their shape: March 2025 has 31 days from a Saturday and reaches a
  // sixth row, while February 2026 has 28 from a Sunday and fills exactly four.
  struct Case {
    const char* file;
    MonthKey month;
    int days;
    int firstWeekday;  // 0 = Sunday
    // March 2025 gets 29 records, so its days 30 and 31 must show "?".
    int records;       // fewer than days: a short file
  } cases[] = {
      {"FEB2025.DTA", {2025, 2}, 28, 6, 28}, {"NOV2025.DTA", {2025, 11}, 30, 6, 30},
      {"MAR2025.DTA", {2025, 3}, 31, 6, 29}, {"FEB2026.DTA", {2026, 2}, 28, 0, 28},
      {"FEB2024.DTA", {2024, 2}, 29, 4, 29},
  };
  for (const platform::Adapter adapter : kBothDisplays) {
    adapter_ = adapter;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.file) + (adapter == platform::Adapter::Vga ? " (vga)" : " (herc)"));
      // Day 1, under the cursor, has an entry, day 2 three, day 3 a damaged one.
      std::vector<DayRecord> records(static_cast<std::size_t>(c.records));
      // Index 5 is slot 6. Day 1 is under the cursor, so its count is not checked.
      records[0].slots[5].Assign(AsciiBytes("y"));
      for (int slot : {1, 4, 10}) records[1].slots[static_cast<std::size_t>(slot - 1)].Assign(AsciiBytes("x"));
      std::string bytes;
      for (const DayRecord& r : records) {
        const auto raw = DayRecordBytes(r);
        bytes.append(raw.begin(), raw.end());
      }
      // A slot is 131 bytes, a length byte and 130 characters, so this is the length of day 3's
      // second slot, set one past the largest valid value.
      bytes[2 * kDayRecordBytes + 131] = static_cast<char>(131);
      MakeFile(c.file, bytes);

      StartMachine("<Esc>");
      // Shows afterwards that the probe ran; otherwise its checks could be skipped and the test
      // still pass.
      bool looked = false;
      scripted_->backend->probe = [&] {
        looked = true;
        const gfx::ByteString<160> heading = Heading(c.month);
        EXPECT_TRUE(ShowsOnBar(gfx::CentreX(heading.view()), 14, heading.view())) << "the Buddhist-era title";
        for (int w = 0; w < 7; ++w) {
          const auto& name = texts::kWeekdayAbbreviations[static_cast<std::size_t>(w)];
          const int cells = static_cast<int>(gfx::CountedCells(name.view()));
          // The weekend's names in the background colour on a band of their own.
          const auto x = static_cast<std::int16_t>(12 + 88 * w + (88 - 8 * cells) / 2);
          if (w == 0 || w == 6) {
            EXPECT_TRUE(ShowsOnBar(x, 44, name.view())) << w;
          } else {
            EXPECT_TRUE(Shows(x, 44, name.view(), Colour(14))) << w;
          }
        }
        // February 2025 starts on a Saturday, so its day 2 has index 7 and begins the second row,
        // at (12, 86).
        const auto cellX = [&](int day) { return 12 + 88 * ((c.firstWeekday + day - 1) % 7); };
        const auto cellY = [&](int day) { return 62 + 24 * ((c.firstWeekday + day - 1) / 7); };
        // Day 1 holds the cursor; every other day its number, in its weekday's column.
        EXPECT_GT(CountShown(cellY(1) + 3, cellY(1) + 21, Colour(14), cellX(1) + 3, cellX(1) + 84), 1000);
        for (int day = 2; day <= c.days; ++day) {
          // Saturdays and Sundays have their numbers in colour 12, other days in 15; on Hercules
          // both come out as the same bit.
          const int weekday = (c.firstWeekday + day - 1) % 7;
          EXPECT_TRUE(Shows(static_cast<std::int16_t>(cellX(day) + 8), static_cast<std::int16_t>(cellY(day) + 6),
                            std::to_string(day), Colour(weekday == 0 || weekday == 6 ? 12 : 15)))
              << day;
        }
        // The grid has 42 cells, six weeks. The cell after the last day must be blank, if the
        // month leaves one.
        if (c.firstWeekday + c.days < 42) {
          const int after = c.days + 1;
          EXPECT_EQ(CountShown(cellY(after) + 1, cellY(after) + 23, Colour(15), cellX(after) + 1, cellX(after) + 87),
                    0);
        }
        // The number of entries stands 58 pixels into the cell; day 2 has slots 1, 4 and 10 in
        // use.
        EXPECT_TRUE(
            Shows(static_cast<std::int16_t>(cellX(2) + 58), static_cast<std::int16_t>(cellY(2) + 6), "3", Colour(14)));
        // One damaged slot is enough for "?" in place of a count.
        EXPECT_TRUE(
            Shows(static_cast<std::int16_t>(cellX(3) + 58), static_cast<std::int16_t>(cellY(3) + 6), "?", Colour(12)));
        // Runs just for a short file; with as many records as days there is nothing to check.
        for (int day = c.records + 1; day <= c.days; ++day)
          EXPECT_TRUE(Shows(static_cast<std::int16_t>(cellX(day) + 58), static_cast<std::int16_t>(cellY(day) + 6), "?",
                            Colour(12)))
              << "day " << day << " is not in the file";
      };
      // The 0 is the index of the day the cursor starts on, day 1. Esc gives no value, which means
      // that no day was chosen.
      EXPECT_FALSE(CalendarPage({gfx::ByteString<130>(AsciiBytes(c.file)), 0}).has_value());
      scripted_->backend->probe = nullptr;
      EXPECT_TRUE(looked);

      // Moved onto a day with entries, the cursor fills that day's cell.
      StartMachine("<Right><Esc>");
      int looks = 0;
      scripted_->backend->probe = [&] {
        // The first look comes before Right has acted; the second, as Esc is read, has the cursor
        // on day 2.
        if (++looks != 2) return;
        const int x = 12 + 88 * ((c.firstWeekday + 1) % 7), y = 62 + 24 * ((c.firstWeekday + 1) / 7);
        EXPECT_GT(CountShown(y + 3, y + 21, Colour(14), x + 3, x + 84), 1000);
        // The plain number must be gone, so the cell is really filled and not just framed.
        EXPECT_FALSE(Shows(static_cast<std::int16_t>(x + 8), static_cast<std::int16_t>(y + 6), "2", Colour(15)));
      };
      EXPECT_FALSE(CalendarPage({gfx::ByteString<130>(AsciiBytes(c.file)), 0}).has_value());
      scripted_->backend->probe = nullptr;
      // One look for Right and one for Esc; fewer would mean that the check on the second look
      // never ran.
      EXPECT_EQ(looks, 2);
    }
  }
}

TEST_F(BrowserJumpsTest, TodaysFrameIsThreePixelsWideOnBothDisplaysAndTheLegendIsUnderTheGrid) {
  // Must be set before StartMachine, so that the page takes the 15th as today. The cursor starts
  // on day 1, so the cell for today is not filled and its frame can be counted.
  clock_ = "2024-01-15 10:00:00";
  for (const platform::Adapter adapter : kBothDisplays) {
    adapter_ = adapter;
    SCOPED_TRACE(adapter == platform::Adapter::Vga ? "vga" : "herc");
    StartMachine("<Esc>");
    bool looked = false;
    scripted_->backend->probe = [&] {
      looked = true;
      // 15 January 2024 is a Monday, in the third week.
      const int x = 12 + 88 * 1, y = 62 + 24 * 2;
      int frame = 0;
      // The frame is three outlines, each one pixel inside the last. Their top and bottom edges
      // are counted, 85, 83 and 81 pixels long, which makes 498 for the six.
      for (int inset = 0; inset <= 2; ++inset) {
        frame += CountShown(y + 2 + inset, y + 2 + inset, Colour(10), x + 2 + inset, x + 86 - inset);
        frame += CountShown(y + 22 - inset, y + 22 - inset, Colour(10), x + 2 + inset, x + 86 - inset);
      }
      EXPECT_EQ(frame, 2 * (85 + 83 + 81));
      // Six rows of 24 from y 62 end at 206, so a legend at 211 is clear of the longest month.
      EXPECT_TRUE(Shows(12 + 26, 211, texts::kLegendCount.view(), Colour(7)));
    };
    EXPECT_FALSE(CalendarPage({gfx::ByteString<130>(AsciiBytes("JAN2024.DTA")), 0}).has_value());
    scripted_->backend->probe = nullptr;
    EXPECT_TRUE(looked);
  }
}

TEST_F(BrowserJumpsTest, TodaysKeyGoesToTodayOrRefuses) {
  // The same keys run for each case. When today cannot be shown, F2 leaves the day on view as it
  // was, so the first two looks are equal.
  struct Case {
    const char* clock;
    const char* start;
    std::string seen;
    bool refused;
  } cases[] = {
      {"2024-01-15 10:00:00", "JAN2024.DTA", "JAN2024/1 JAN2024/15 C", false},
      {"2024-01-15 10:00:00", "FEB2024.DTA", "FEB2024/1 JAN2024/15 C", false},
      {"2024-03-15 10:00:00", "FEB2024.DTA", "FEB2024/1 FEB2024/1 C", true},
      // The directory named like a month is no month file; the damaged file lacks day 20.
      {"2024-06-01 10:00:00", "FEB2024.DTA", "FEB2024/1 FEB2024/1 C", true},
      {"2024-05-20 10:00:00", "MAY2024.DTA", "MAY2024/1 MAY2024/1 C", true},
  };
  for (const platform::Adapter adapter : kBothDisplays) {
    adapter_ = adapter;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.clock) + " " + c.start);
      clock_ = c.clock;
      EXPECT_EQ(Browse(c.start, "<F2><Esc><Enter>"), c.seen);
      // A refusal sounds 440 three times; the parentheses make a vector of three equal values, not
      // one holding 3 and 440.
      EXPECT_EQ(Tones(), c.refused ? std::vector<int>(3, 440) : std::vector<int>{});
      // A refusal also takes at least two seconds on the machine's clock; for the other cases the
      // limit of 0 checks nothing.
      EXPECT_GE(NowMs(), c.refused ? 2000u : 0u);
    }
  }
}

}  // namespace
}  // namespace monthlog
