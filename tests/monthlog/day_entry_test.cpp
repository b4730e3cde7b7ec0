/*
 * Runs the day-entry screen on a machine fed with scripted keys and checks what it leaves behind:
 * bytes in the month file, pixels on view, speaker tones and printer output. A test makes a month
 * file, starts a machine with its key script, then runs the screen until it returns or throws; the
 * start must come first, since it creates the backend and the machine the run works on. Checks in
 * the middle of a run hang on the backend's probe and use the number of keys left as their clock.
 * Messages are compared as sets of coloured pixels, with the expected text drawn on the same
 * machine after the run.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/text_literal.h"
#include "monthlog/calendar_texts.h"
#include "monthlog/day_page.h"
#include "monthlog/day_texts.h"
#include "monthlog/month_file.h"
#include "monthlog/day_entry.h"
#include "platform/dos_test_support.h"
#include "platform/errors.h"
#include "platform/headless/key_script.h"
#include "platform/keyboard.h"
#include "platform/printing/printing.h"
#include "printer/hard_copy.h"
#include "support/key_feed.h"

namespace monthlog {
namespace {

using testing_support::KeyFeedBackend;

struct Dot {
  int x = 0, y = 0;
  // Gives the order std::set needs, x before y, and also the equality by which whole sets are
  // compared.
  auto operator<=>(const Dot&) const = default;
  friend void PrintTo(const Dot& d, std::ostream* os) { *os << "(" << d.x << "," << d.y << ")"; }
};

// Reads the page being shown, one byte per pixel, row after row. Both y1 and y2 are included, and
// the dots keep screen coordinates, so two sets match only if text stands at the same place.
std::set<Dot> ColourOnView(int colour, int y1, int y2) {
  auto& video = platform::CurrentMachine().video();
  const std::uint8_t* page = video.Page(video.visual_page());
  std::set<Dot> dots;
  for (int y = y1; y <= y2; ++y)
    for (int x = 0; x < video.width(); ++x)
      if (page[y * video.width() + x] == colour) dots.insert({x, y});
  return dots;
}

// Keys from the script notation of scripted runs.
std::vector<platform::KeyEvent> Keys(std::string_view script) {
  std::vector<platform::KeyEvent> keys;
  // Script items of other kinds are dropped, so the size of the result is a count of keys. The
  // probes compare that count with the keys still left.
  for (const auto& item : platform::headless::ParseKeyScript(script, "test"))
    if (item.kind == platform::headless::ScriptItem::Kind::Key) keys.push_back(item.key);
  return keys;
}

// What is on view in the message line while a day-number message stands there.
class DayEntryBackend : public KeyFeedBackend {
 public:
  // A fixed clock keeps the F2 cases independent of the day on which the tests run.
  platform::LocalDateTime LocalNow() override { return {2024, 4, 9, 2, 10, 0, 0, 0}; }
  void SleepMs(std::uint32_t ms) override {
    // The 2000 ms pause is the moment a message is on view, so the picture is taken before the
    // pause is passed on. Colour 14 and rows 76 to 110 must agree with MessageDots, or equal texts
    // would compare as different.
    if (ms == 2000) messages.push_back(ColourOnView(14, 76, 110));
    KeyFeedBackend::SleepMs(ms);
  }
  std::vector<std::set<Dot>> messages;
};

// Builds one entry as stored: a length byte, the text, then zeros up to 131 bytes. Slot("ab")
// starts with 2, 'a', 'b'. The text may have at most 130 characters; a longer one would make the
// entry grow and shift the slots after it.
std::string Slot(std::string_view text) {
  std::string entry(131, '\0');
  entry[0] = static_cast<char>(text.size());
  entry.replace(1, text.size(), text);
  return entry;
}

class DayEntryTest : public dos_test::InTempDirectory {
 protected:
  void TearDown() override {
    // The machine goes before the base class cleans up, because its printer file lies in the
    // base's directory.
    Stop();
    dos_test::InTempDirectory::TearDown();
  }
  void Stop() {
    if (!machine_) return;
    // The scope was built on the machine, so it has to end first. The machine owns the backend, so
    // backend_ must not be used after this until Start sets it again.
    scope_.reset();
    machine_.reset();
  }

  // A month file of `days` empty records, with `record` as day `day` when given.
  void MakeMonth(const std::string& name, int days, int day = 0, const std::string& record = {}) {
    std::string bytes(static_cast<std::size_t>(days) * kDayRecordBytes, '\0');
    // Days count from 1, so day 5 starts at 4 * kDayRecordBytes. The record must be exactly
    // kDayRecordBytes long, or the file changes size and later days move.
    if (day > 0) bytes.replace(static_cast<std::size_t>(day - 1) * kDayRecordBytes, kDayRecordBytes, record);
    MakeFile(name, bytes);
    monthName_ = name;
  }
  // Reads the file afresh on every call, so a probe sees what has reached the file at that moment,
  // not what the screen holds in memory.
  std::string Record(int day) const {
    return Contents(monthName_).substr(static_cast<std::size_t>(day - 1) * kDayRecordBytes, kDayRecordBytes);
  }

  // Replaces any earlier machine, so one test can run several scripts in turn. The month file is
  // left alone: a second start sees what the first run wrote.
  void Start(std::string_view keys, std::vector<platform::FaultRule> faults = {}) {
    Stop();
    backend_ = new DayEntryBackend;
    const auto events = Keys(keys);
    backend_->keys.assign(events.begin(), events.end());
    platform::Config config;
    config.faults = std::move(faults);
    config.printer = {platform::PrinterKind::File, (dir_ / "printer.prn").string()};
    // Ownership of the backend passes on here; backend_ stays as a plain pointer for reading
    // tones, messages and keys.
    machine_.emplace(std::unique_ptr<platform::Backend>(backend_), config);
    // The calls below name no machine and work on the current one, so the scope has to be in place
    // before them.
    scope_.emplace(*machine_);
    platform::SetBreakCheck(false);
    gfx::InitDisplay();
    gfx::SetScreenViewPort();
    printer::OpenPrinterDevice();
  }

  // Day entry on the month made last, until it returns.
  void Run() {
    platform::DosFile monthFile;
    monthFile.Assign(monthName_);
    gfx::ByteString<130> name(gfx::AsciiBytes(monthName_));
    DayEntryScreen(monthFile, name);
    // Leftover keys mean the screen returned earlier than the script expected. When the screen
    // throws, this check is not reached.
    EXPECT_TRUE(backend_->keys.empty()) << backend_->keys.size() << " keys left";
  }

  // An alert is counted as three tones of 440 Hz. The division drops a remainder, so three to five
  // such tones give 1.
  int AlertTriples() const {
    int alerts = 0;
    for (auto hz : backend_->tones) alerts += hz == 440;
    return alerts / 3;
  }

  // Draws the expected message alone on a cleared page 0 and collects its dots. This wipes what
  // the run left there, so it is called after the run, when the backend has already stored its
  // pictures.
  static std::set<Dot> MessageDots(std::span<const std::uint8_t> message) {
    graph::SetActivePage(0);
    graph::ClearViewPort();
    gfx::SetDrawColor(14);
    gfx::DrawText(20, 85, message);
    std::set<Dot> dots;
    for (int y = 76; y <= 110; ++y)
      for (int x = 0; x < 640; ++x)
        if (graph::GetPixel(x, y) == 14) dots.insert({x, y});
    return dots;
  }

  std::string monthName_;
  DayEntryBackend* backend_ = nullptr;
  std::optional<platform::Machine> machine_;
  std::optional<platform::MachineScope> scope_;
};

// Joins the message from its fixed parts with the month's name in the middle and the number of
// days, as plain digits, at the end.
gfx::ByteString<160> TooLarge(std::span<const std::uint8_t> month, std::string_view days) {
  gfx::ByteString<160> text(texts::kNoSuchDayIn.view());
  text.Append(month);
  text.Append(texts::kMonthHasDays.view());
  text.Append(gfx::AsciiBytes(days));
  return text;
}

TEST_F(DayEntryTest, DayNumbersAreCheckedAgainstTheMonth) {
  const gfx::ByteString<160> notANumber(texts::kNotANumber.view()), belowOne(texts::kBelowOne.view());
  // A case expects either a message or a header, not both. Header years are of the Buddhist era:
  // 2024 + 543 = 2567.
  struct Case {
    std::string month;
    int days;
    std::string typed;
    std::optional<gfx::ByteString<160>> message;
    std::optional<gfx::ByteString<130>> header;  // of the form that opens instead
  } cases[] = {
      {"APR2024.DTA", 30, "00", belowOne, {}},
      {"APR2024.DTA", 30, "-5", belowOne, {}},
      {"APR2024.DTA", 30, "-", notANumber, {}},
      {"APR2024.DTA", 30, ".", notANumber, {}},
      {"APR2024.DTA", 30, "3.", notANumber, {}},
      {"APR2024.DTA", 30, "31", TooLarge(texts::kApril.view(), "30"), {}},
      {"APR2024.DTA", 30, "<Enter>312", TooLarge(texts::kApril.view(), "30"), {}},  // a third digit is refused
      {"APR2024.DTA", 30, "30", {}, LB_TEXT("วันที่ 30 เดือนเมษายน  พ.ศ.2567").view()},
      {"JAN2024.DTA", 31, "31", {}, LB_TEXT("วันที่ 31 เดือนมกราคม  พ.ศ.2567").view()},
      {"JAN2024.DTA", 31, "32", TooLarge(texts::kJanuary.view(), "31"), {}},
      // F2 is today, 9 April 2024, in its month and refused in any other.
      {"APR2024.DTA", 30, "<F2>", {}, LB_TEXT("วันที่ 9 เดือนเมษายน  พ.ศ.2567").view()},
      {"APR2024.DTA", 30, "2<F2>", {}, LB_TEXT("วันที่ 9 เดือนเมษายน  พ.ศ.2567").view()},
      {"JAN2024.DTA", 31, "<F2>", gfx::ByteString<160>(texts::kTodayNotInMonth.view()), {}},
      {"APR2025.DTA", 30, "1<F2>", gfx::ByteString<160>(texts::kTodayNotInMonth.view()), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.month + " " + c.typed);
    MakeMonth(c.month, c.days);
    // An opened form needs one more Enter to leave it before 0 and Enter end the prompt. Typed
    // "30" thus becomes 30, Enter, Enter, 0, Enter, while the refused "31" goes without the second
    // Enter.
    Start(c.typed + "<Enter>" + (c.header ? "<Enter>" : "") + "0<Enter>");
    Run();
    // Has to be an ASSERT, because messages[0] is read below. It also shows that Enter on an empty
    // prompt, in the "312" case, raises no message of its own.
    ASSERT_EQ(backend_->messages.size(), c.message ? 1u : 0u);
    EXPECT_EQ(AlertTriples(), c.message ? 1 : 0);
    if (c.message) {
      EXPECT_EQ(backend_->messages[0], MessageDots(c.message->view()));
    }
    EXPECT_EQ(LastHeaderLine(), c.header.value_or(gfx::ByteString<130>{}));
    EXPECT_EQ(Contents(c.month).size(), static_cast<std::size_t>(c.days) * kDayRecordBytes);
  }
}

TEST_F(DayEntryTest, PassOfEnterKeysWritesTheRecordBackUnchanged) {
  // Slots 3 to 10 are filled with 0x5A, which also serves as their length byte: 90 characters of
  // 'Z', within the limit of 130.
  std::string record = Slot("first") + Slot("second") + std::string(131 * 8, '\x5A');
  // Index 9 lies behind the length byte and the five letters of "first", so it is padding. A
  // write-back that rebuilt entries from their text alone would lose it.
  record[1 + 5 + 3] = '\x7F';  // not significant, and kept
  MakeMonth("APR2024.DTA", 30, 5, record);
  const std::string before = Contents(monthName_);
  // Ctrl-Break after the pass reads as Ctrl-C.
  std::string script = "5<Enter>1";
  // Ten Enters, one for each slot, step through the pass without opening an editor.
  for (int i = 0; i < 10; ++i) script += "<Enter>";
  script += "<CtrlBreak>0<Enter>";
  Start(script);
  Run();
  EXPECT_EQ(Contents(monthName_), before);

  // It is written all the same: a full disk ends the program.
  Start(script, {{platform::FileOp::Write, "APR2024.DTA", ENOSPC, 1}});
  try {
    Run();
    ADD_FAILURE() << "no write-back";
  } catch (const platform::RunTimeError& error) {
    EXPECT_EQ(error.code(), 101);
  }
}

// The keys the month screens added (F2, F3, F4, Ctrl-F) mean nothing where day entry
// reads its own keys: on the form, in a pass and after it they are read and ignored,
// and in a slot's editor refused like any key it does not take.
TEST_F(DayEntryTest, TheAddedKeysAreNotTakenOnTheFormOrInAPass) {
  MakeMonth("APR2024.DTA", 30, 5, Slot("first") + std::string(131 * 9, '\0'));
  const std::string added = "<F2><F3><F4><Ctrl+F>";
  // The four keys are sent at the form, at a slot's cursor and inside the editor opened by Space.
  // Only the last place answers with 1500 Hz tones, hence four refusals in all. The backquote is
  // not stored: the entry becomes "ab".
  std::string script = "5<Enter>" + added + "1" + added + "<Space>" + added + "`ab<Enter>";
  for (int i = 0; i < 9; ++i) script += "<Enter>";
  script += added + "<Ctrl+C>" + "<F2>9<Enter>" + added + "<Enter>0<Enter>";
  Start(script);
  Run();
  // The literal is split because 'a' and 'b' are hex digits and would otherwise be read as part of
  // the \x02 escape.
  EXPECT_EQ(Record(5).substr(0, 3), std::string("\x02"
                                                "ab"));
  // Four refusals in the editor; the F2 at the prompt gave today (9 April) and nothing else.
  std::size_t refusals = 0;
  for (auto hz : backend_->tones) refusals += hz == 1500;
  EXPECT_EQ(refusals, 4u);
  EXPECT_EQ(AlertTriples(), 0);
  EXPECT_EQ(LastHeaderLine(), gfx::ByteString<130>(LB_TEXT("วันที่ 9 เดือนเมษายน  พ.ศ.2567").view()));
}

TEST_F(DayEntryTest, EditsReplaceKeepOrBlankEntriesAndASecondPassStartsOver) {
  MakeMonth("APR2024.DTA", 30, 5, Slot("old one") + Slot("keep me") + Slot("blank me") + std::string(131 * 7, '\0'));
  // Slot 1 is replaced, slot 2 is opened and closed untouched, and slot 3 gets a single space,
  // which is stored as length 1 and a space. Seven more Enters pass slots 4 to 10.
  std::string firstPass = "<Space>`new<Enter><Space><Enter><Space><Space><Enter>";
  for (int i = 0; i < 7; ++i) firstPass += "<Enter>";
  std::string secondPass = "<Space>`x<Enter>";
  for (int i = 0; i < 9; ++i) secondPass += "<Enter>";
  secondPass += "<Ctrl+C>0<Enter>";
  Start("5<Enter>1" + firstPass + "<Enter>" + secondPass);

  const std::size_t secondPassKeys = Keys(secondPass).size();
  bool probed = false;
  backend_->probe = [&] {
    // This count is reached once the Enter that starts the second pass has been read and none of
    // that pass's own keys has. The first pass must be in the file by then.
    if (backend_->keys.size() != secondPassKeys) return;
    probed = true;
    // Whole slots are compared, so the tail of "old one" behind "new" must have become zeros.
    EXPECT_EQ(Record(5).substr(0, 131 * 3), Slot("new") + Slot("keep me") + Slot(" "));
    for (int slot = 1; slot <= 10; ++slot)
      EXPECT_EQ(ColourOnView(7, 28 * slot + 27, 28 * slot + 27).count({73, 28 * slot + 27}), 1u) << slot;
  };
  Run();
  // Without this flag the test would pass unnoticed if the key count never matched and the probe
  // checked nothing.
  EXPECT_TRUE(probed);
  const std::string day = Record(5);
  EXPECT_EQ(day.substr(0, 2), std::string("\x01x"));
  EXPECT_EQ(day.substr(131, 8), std::string("\x07keep me"));
  EXPECT_EQ(day.substr(262, 2), std::string("\x01 "));
}

// A kept entry is redrawn where the editor types (x = 78), one pixel left of where the
// day page draws it; editing it in a later pass must still erase all of it.
TEST_F(DayEntryTest, AnEntryKeptInOnePassIsErasedWholeWhenEditedInTheNext) {
  MakeMonth("APR2024.DTA", 30, 5, Slot("") + Slot("WWWW MMMM") + std::string(131 * 8, '\0'));
  std::string firstPass = "<Enter><Space><Enter>";
  for (int i = 0; i < 8; ++i) firstPass += "<Enter>";
  std::string rest = "`y<Enter>";
  for (int i = 0; i < 8; ++i) rest += "<Enter>";
  rest += "<Ctrl+C>0<Enter>";
  Start("5<Enter>1" + firstPass + "<Enter>" + "<Enter><Space>" + rest);

  const std::size_t keysLeft = Keys(rest).size();
  bool probed = false;
  backend_->probe = [&] {
    if (backend_->keys.size() != keysLeft) return;
    probed = true;
    // Right of the editor's cursor the row of slot 2 must be empty.
    std::size_t ink = 0;
    // Slot 2 has its line at 28 * 2 + 27 = 83, inside rows 66 to 92. Counting from x = 86 leaves
    // out the cursor, which stands where typing starts at 78.
    for (int colour : {14, 15}) {
      for (const Dot& d : ColourOnView(colour, 66, 92)) ink += d.x >= 86 && d.x <= 625;
    }
    EXPECT_EQ(ink, 0u);
  };
  Run();
  EXPECT_TRUE(probed);
  EXPECT_EQ(Record(5).substr(131, 2), std::string("\x01y"));
}

TEST_F(DayEntryTest, QuitDuringAPassKeepsWhatWasTyped) {
  struct Case {
    const char* name;
    std::string keys;
    int slot;
    std::string text;
  } cases[] = {
      {"inside the editor", "5<Enter>1<Enter><Space>`typed", 2, "typed"},
      {"at a slot's cursor", "5<Enter>1<Space>`done<Enter><Enter>", 1, "done"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeMonth("APR2024.DTA", 30, 5, Slot("was here") + Slot("and here") + std::string(131 * 8, '\0'));
    Start(c.keys);
    backend_->quitWhenOut = true;
    EXPECT_THROW(Run(), platform::QuitRequest);
    const std::string day = Record(5);
    EXPECT_EQ(day.substr(131 * (c.slot - 1), 1 + c.text.size()), Slot(c.text).substr(0, 1 + c.text.size()));
    // Turns 1 into 2 and 2 into 1. The untouched slot is compared over 9 bytes: the length and the
    // 8 characters both old texts have.
    const int other = 3 - c.slot;
    EXPECT_EQ(day.substr(131 * (other - 1), 9), Slot(other == 1 ? "was here" : "and here").substr(0, 9));
  }
}

TEST_F(DayEntryTest, TheMonthIsLockedFromTheReadToTheLastWriteBackAndABusyMonthIsNotOpened) {
  MakeMonth("APR2024.DTA", 30, 5, Slot("theirs") + std::string(131 * 9, '\0'));
  // Another writer holds the month: the day is refused with the message, as a day
  // number that cannot be shown is, and nothing is read or written.
  const int other = open(monthName_.c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  // flock locks belong to the open file description, so a second open conflicts even within one
  // process and can play the other writer.
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  Start("5<Enter>0<Enter>");
  Run();
  ASSERT_EQ(backend_->messages.size(), 1u);
  EXPECT_EQ(backend_->messages[0], MessageDots(texts::kMonthInUse.view()));
  EXPECT_EQ(AlertTriples(), 1);
  EXPECT_TRUE(LastHeaderLine().empty());
  // Closing gives up the lock; the next run could not open the day otherwise.
  close(other);

  // Ours from the form to the end of its last pass, and free again at the prompt.
  std::string pass = "<Space>`mine<Enter>";
  for (int i = 0; i < 9; ++i) pass += "<Enter>";
  const std::string rest = "<Ctrl+C>0<Enter>";
  Start("5<Enter>1" + pass + "<Enter>" + pass + rest);
  // Tries the lock without waiting and closes at once, so a lock won by the probe is not held
  // against the screen.
  auto lockedElsewhere = [&] {
    const int fd = open(monthName_.c_str(), O_RDONLY);
    const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return busy;
  };
  std::vector<std::pair<std::size_t, bool>> seen;
  backend_->probe = [&] { seen.emplace_back(backend_->keys.size(), lockedElsewhere()); };
  Run();
  const std::size_t total = Keys("5<Enter>1" + pass + "<Enter>" + pass + rest).size();
  const std::size_t formFrom = total - Keys("5<Enter>").size();  // keys left once the form is read
  // With one key per character or bracketed name the script has 39 keys: the month must be locked
  // with 37 down to 3 keys left, and free before that and from Ctrl-C on.
  const std::size_t formTo = Keys(rest).size() - 1;              // keys left after Ctrl-C
  ASSERT_FALSE(seen.empty());
  for (const auto& [left, busy] : seen) {
    EXPECT_EQ(busy, left <= formFrom && left > formTo) << left << " keys left";
  }
  EXPECT_EQ(Record(5).substr(0, 5), std::string("\x04mine"));
}

TEST_F(DayEntryTest, CtrlPPrintsTheDayAtOnceAndThePromptReturns) {
  MakeMonth("APR2024.DTA", 30, 5, Slot("printed") + std::string(131 * 9, '\0'));
  Start("5<Enter><Ctrl+P>0<Enter>");
  Run();
  const std::string printed = Contents((dir_ / "printer.prn").string());
  // 6 + 41 * 645 + 3 + 3 = 26457 bytes. The last two threes are the closing sequences checked
  // below.
  ASSERT_EQ(printed.size(), 6u + 41u * 645u + 3u + 3u);
  EXPECT_EQ(printed.substr(printed.size() - 6), std::string("\x1bj.\x1bJF"));
  EXPECT_EQ(AlertTriples(), 0);
}

TEST_F(DayEntryTest, NoMonthOpenShowsTheNoticeOnly) {
  MakeMonth("APR2024.DTA", 30);
  Start("<Enter>");
  // Run would assign the month's name, so the screen is called directly with an unassigned file
  // and an empty name, though a month file exists. One Enter must be enough to return.
  platform::DosFile monthFile;
  gfx::ByteString<130> none;
  DayEntryScreen(monthFile, none);
  EXPECT_TRUE(backend_->keys.empty());
  EXPECT_EQ(LastHeaderLine(), gfx::ByteString<130>{});
}

}  // namespace
}  // namespace monthlog
