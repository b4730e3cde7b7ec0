/*
 * Runs the month-opening screen against scripted keys, faults and free space, then checks the open
 * month, the directory, the tones and the pixels shown. StartMachine has to come first, since it
 * supplies the keys and sets up the display; Run then names FEB2024.DTA as the open month without
 * creating it and calls OpenOrCreateMonth. That call makes the write test on DUMMY.FIL, lists the
 * .DTA files, reads a month code and opens or builds the file. Later tests also call DiskWriteTest
 * and NoMonthFileNotice directly. KeysLeft tells whether the screen stopped reading at the
 * expected key.
 */
#include "monthlog/open_month.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "monthlog/month_file.h"
#include "monthlog/open_month_texts.h"
#include "platform/dos_dir.h"
#include "platform/errors.h"
#include "screen_test_support.h"

namespace monthlog {
namespace {

using gfx::AsciiBytes;

std::string AsText(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

class OpenMonthTest : public monthlog_test::ScreenTest {
 protected:
  // Runs the screen with "FEB2024.DTA" open before it.
  void Run() {
    monthFileName_.Assign(AsciiBytes("FEB2024.DTA"));
    monthFile_.Assign("FEB2024.DTA");
    OpenOrCreateMonth(monthFile_, monthFileName_);
  }
  std::string OpenName() const { return AsText(monthFileName_.view()); }

  // True when NAME holds `days` empty day records.
  static ::testing::AssertionResult IsEmptyMonth(const std::string& name, std::size_t days) {
    const std::string bytes = Contents(name);
    if (bytes.size() != days * kDayRecordBytes)
      return ::testing::AssertionFailure() << name << " holds " << bytes.size() << " bytes";
    // Only one byte in 131 is looked at, the first of each entry. The size check before it guards
    // the length, but a stray byte inside an entry would go unnoticed here.
    for (std::size_t at = 0; at < bytes.size(); at += 131)
      if (bytes[at] != 0) return ::testing::AssertionFailure() << "entry at " << at << " not empty";
    return ::testing::AssertionSuccess();
  }

  // Run assigns both of these anew. A test that calls OpenOrCreateMonth itself must assign them
  // first, or it starts with no month open.
  platform::DosFile monthFile_;
  gfx::ByteString<130> monthFileName_;
};

TEST_F(OpenMonthTest, ZeroLeavesTheOpenMonthAndTheWriteTestFileStays) {
  StartMachine("0<Enter>");
  Run();
  EXPECT_EQ(OpenName(), "FEB2024.DTA");
  EXPECT_EQ(monthFile_.name(), "FEB2024.DTA");
  // FEB2024.DTA is absent because Run only assigns the name; leaving with 0 must not create it.
  EXPECT_EQ(Entries(), std::vector<std::string>{"DUMMY.FIL"});
  EXPECT_EQ(Contents("DUMMY.FIL"), "");
  EXPECT_TRUE(Shows(140, 115, "0", 11));
}

TEST_F(OpenMonthTest, SingleCharacterOrEmptyIsAskedAgainWithoutAMessage) {
  // Four answers in turn: a lone J, nothing, 70 cut back to 7 by Backspace, and the 0 that leaves.
  // The first three bring the question back silently.
  StartMachine("J<Enter><Enter>70<Backspace><Enter>0<Enter>");
  Run();
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_TRUE(Tones().empty());
  EXPECT_EQ(OpenName(), "FEB2024.DTA");
}

TEST_F(OpenMonthTest, MonthCodesAcceptedAndRefused) {
  // The rows cover letter case, the lowest year (1000 is taken, 0999 refused), and February: 29
  // days in 2024 but 28 in 1900, a century year not divisible by 400.
  struct Case {
    const char* typed;
    const char* created;  // nullptr: refused
    std::size_t days;
  } cases[] = {
      {"jan1995", "JAN1995.DTA", 31},
      {"JAN1995", "JAN1995.DTA", 31},
      {"jAn1000", "JAN1000.DTA", 31},
      {"feb2024", "FEB2024.DTA", 29},
      {"FEB1900", "FEB1900.DTA", 28},
      {"apr2024", "APR2024.DTA", 30},
      // Only letters and digits reach the field.
      {"JAN/../1995", "JAN1995.DTA", 31},
      {"..\\:JAN1995", "JAN1995.DTA", 31},
      {"JAN95", nullptr, 0},
      {"FOO1995", nullptr, 0},
      {"JAN0999", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Without this, the second JAN1995 row would find the file made by the first and test opening
    // instead of creation.
    ClearDirectory();
    // The trailing 0 and Enter serve the refused codes, which bring the question back. After an
    // accepted code they stay unread, which is why two keys are left over in that branch.
    StartMachine(std::string(c.typed) + "<Enter>0<Enter>");
    Run();
    if (c.created == nullptr) {
      EXPECT_EQ(OpenName(), "FEB2024.DTA");
      EXPECT_EQ(Entries(), std::vector<std::string>{"DUMMY.FIL"});
      EXPECT_EQ(Tones(), std::vector<int>(3, 440));
      EXPECT_GE(NowMs(), 2500u);
      // Counting starts at column 148, to the right of where the final 0 is drawn at 140, so any
      // pixel found would be left over from the refused code or its message.
      EXPECT_EQ(CountShown(110, 130, 11, 148), 0) << "typed text and message erased";
      EXPECT_TRUE(Shows(140, 115, "0", 11));
      EXPECT_EQ(KeysLeft(), 0u);
    } else {
      EXPECT_EQ(OpenName(), c.created);
      EXPECT_EQ(monthFile_.name(), c.created);
      EXPECT_FALSE(monthFile_.IsOpen());
      EXPECT_TRUE(IsEmptyMonth(c.created, c.days));
      std::vector<std::string> expected{c.created, "DUMMY.FIL"};
      // The month's place relative to DUMMY.FIL varies: APR2024.DTA sorts before it, JAN1995.DTA
      // after it.
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(Entries(), expected);
      EXPECT_EQ(KeysLeft(), 2u) << "the screen ends once the month is open";
    }
  }
}

TEST_F(OpenMonthTest, ExistingMonthIsTakenUnchanged) {
  // Five bytes are no whole number of day records, and the name is in lower case. The month is
  // accepted all the same, and neither the contents nor the name on disk changes.
  MakeFile("jan1995.dta", "short");
  StartMachine("JAN1995<Enter>");
  Run();
  EXPECT_EQ(OpenName(), "JAN1995.DTA");
  EXPECT_FALSE(monthFile_.IsOpen());
  EXPECT_EQ(Contents("jan1995.dta"), "short");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DUMMY.FIL", "jan1995.dta"}));
}

TEST_F(OpenMonthTest, FreeSpaceForThirtyOneDays) {
  // 40610 bytes are 31 records of 1310 bytes, so the month just fits. The second half offers one
  // byte less and must be refused.
  StartMachine("JAN1995<Enter>", {}, 40610);
  Run();
  EXPECT_TRUE(IsEmptyMonth("JAN1995.DTA", 31));

  // The refusal reopens the earlier month, so this time FEB2024.DTA has to exist on disk.
  MakeFile("FEB2024.DTA", std::string(29 * kDayRecordBytes, '\0'));
  // JAN1995 must be missing again, or it would be opened as an existing month with no need for
  // space.
  std::filesystem::remove("JAN1995.DTA");
  StartMachine("JAN1995<Enter>x<Esc><Enter>", {}, 40609);
  Run();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DUMMY.FIL", "FEB2024.DTA"}));
  EXPECT_EQ(Tones(), std::vector<int>(3, 440));
  EXPECT_EQ(KeysLeft(), 0u) << "only Enter closes the notice";
  gfx::ByteString<160> line(texts::kSpaceNeeded.view());
  line.Append(AsciiBytes("4061"));
  line.Append(texts::kSpaceUnit.view());
  EXPECT_TRUE(Shows(gfx::CentreX(line), 155, line.view(), 11));
  // The month open before is open again, and left open.
  EXPECT_EQ(OpenName(), "FEB2024.DTA");
  EXPECT_EQ(monthFile_.name(), "FEB2024.DTA");
  EXPECT_TRUE(monthFile_.IsOpen());
}

TEST_F(OpenMonthTest, NoRoomWithNoMonthOpenLeavesNoneOpen) {
  StartMachine("MAR2024<Enter><Enter>", {}, 0);
  // Called without Run, so that no month is named beforehand and the refusal has nothing to go
  // back to. The second Enter in the script closes the notice.
  OpenOrCreateMonth(monthFile_, monthFileName_);
  EXPECT_TRUE(monthFileName_.empty());
  EXPECT_FALSE(monthFile_.IsOpen());
  EXPECT_EQ(platform::IoResult(), 0);
}

TEST_F(OpenMonthTest, FailedCreationLeavesNoMonthAndEndsWithTheReport) {
  // The faults hit JAN1995.$$$, the name the month is built under, yet the report must carry the
  // final name JAN1995.DTA. EIO gives code 29 whether the write or the close fails.
  struct Case {
    const char* what;
    std::vector<platform::FaultRule> faults;
    int code;
  } cases[] = {
      {"disk full", {{platform::FileOp::Write, "JAN1995.$$$", ENOSPC, 1}}, 101},
      {"write fault", {{platform::FileOp::Write, "JAN1995.$$$", EIO, 1}}, 29},
      {"create refused", {{platform::FileOp::Create, "JAN1995.$$$", EACCES, 1}}, 5},
      {"close fails", {{platform::FileOp::Close, "JAN1995.$$$", EIO, 1}}, 29},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDirectory();
    // A million free bytes lie well above the 40610 needed, so the space check passes and the
    // injected fault is what ends the run.
    StartMachine("JAN1995<Enter>", c.faults, 1'000'000);
    try {
      Run();
      ADD_FAILURE() << "no run-time report";
    } catch (const platform::RunTimeError& error) {
      EXPECT_EQ(error.code(), c.code);
      EXPECT_EQ(error.file_name(), "JAN1995.DTA");
    }
    // Neither the partly built file nor a month under its final name may remain.
    EXPECT_EQ(Entries(), std::vector<std::string>{"DUMMY.FIL"});
    EXPECT_EQ(platform::IoResult(), 0);
  }
}

TEST_F(OpenMonthTest, ANewMonthIsBuiltUnderANameOfItsOwnAndNoUserFileIsTouched) {
  // Lies next to the test directory, not in it, so ClearDirectory does not reach it; the test
  // removes it at the end.
  const std::string letter = (dir_.parent_path() / (dir_.filename().string() + "-letter.txt")).string();
  // When JAN1995.$$$ is taken, in either letter case or by a link, the build moves on to another
  // name. The fourth row proves which: its fault on JAN1995.$00 fires only if the build really
  // went there.
  struct Case {
    const char* what;
    std::vector<std::string> taken;  // names already in the directory, as plain files
    bool linkToLetter;               // JAN1995.$$$ is a link to a letter outside
    std::vector<platform::FaultRule> faults;
    int code;  // 0: the month is made
  } cases[] = {
      {"the user's own JAN1995.$$$", {"jan1995.$$$"}, false, {}, 0},
      {"the user's JAN1995.$$$ and .$00", {"JAN1995.$$$", "JAN1995.$00"}, false, {}, 0},
      {"a link JAN1995.$$$ to a letter outside", {}, true, {}, 0},
      {"the user's JAN1995.$$$, and a failed build",
       {"JAN1995.$$$"},
       false,
       {{platform::FileOp::Write, "JAN1995.$00", EIO, 1}},
       29},
      {"a failed flush of the directory", {}, false, {{platform::FileOp::Flush, "JAN1995.DTA", EIO, 1}}, 29},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDirectory();
    MakeFile(letter, "Dear reader");
    std::vector<std::string> expected{"DUMMY.FIL"};
    for (const std::string& name : c.taken) {
      MakeFile(name, "the user's");
      expected.push_back(name);
    }
    if (c.linkToLetter) {
      std::filesystem::create_symlink(letter, "JAN1995.$$$");
      expected.push_back("JAN1995.$$$");
    }
    // The month is there when it was made, and also when only the flush after its
    // rename failed: it is complete then.
    if (c.code == 0 || c.faults[0].op == platform::FileOp::Flush) expected.push_back("JAN1995.DTA");
    std::sort(expected.begin(), expected.end());
    StartMachine("JAN1995<Enter>", c.faults, 1'000'000);
    int code = 0;
    try {
      Run();
    } catch (const platform::RunTimeError& error) {
      code = error.code();
      EXPECT_EQ(error.file_name(), "JAN1995.DTA");
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(Entries(), expected);
    for (const std::string& name : c.taken) EXPECT_EQ(Contents(name), "the user's") << name;
    EXPECT_EQ(Contents(letter), "Dear reader");
    if (c.linkToLetter) {
      EXPECT_TRUE(std::filesystem::is_symlink("JAN1995.$$$"));
    }
    if (std::filesystem::exists("JAN1995.DTA")) {
      // Had the build gone through the user's link, the rename would have left a link under the
      // month's name.
      EXPECT_FALSE(std::filesystem::is_symlink("JAN1995.DTA"));
      EXPECT_TRUE(IsEmptyMonth("JAN1995.DTA", 31));
    }
  }
  std::filesystem::remove(letter);
}

TEST_F(OpenMonthTest, MonthThatCannotBeOpenedIsNotOverwritten) {
  // A read-only file, as the refused open shows it (the tests may run as root).
  MakeFile("JAN1995.DTA", "kept");
  // A directory under a month's name cannot be opened as a file. The fault rule below names only
  // JAN1995.DTA, so this second code fails through the directory itself, with the same code 5.
  std::filesystem::create_directory(dir_ / "FEB1995.DTA");
  for (const char* typed : {"JAN1995", "FEB1995"}) {
    SCOPED_TRACE(typed);
    StartMachine(std::string(typed) + "<Enter>", {{platform::FileOp::Open, "JAN1995.DTA", EACCES, 1}}, 1'000'000);
    try {
      Run();
      ADD_FAILURE() << "no run-time report";
    } catch (const platform::RunTimeError& error) {
      EXPECT_EQ(error.code(), 5);
    }
    EXPECT_EQ(Entries(), (std::vector<std::string>{"DUMMY.FIL", "FEB1995.DTA", "JAN1995.DTA"}));
  }
  EXPECT_EQ(Contents("JAN1995.DTA"), "kept");
}

TEST_F(OpenMonthTest, ListShowsTheFirstTwentyFiveBaseNames) {
  MakeFile("ABCDEFGH.DTA", "");
  // Made from M1024 down to M1000, so the order on screen cannot come from the order of creation.
  for (int i = 24; i >= 0; --i) MakeFile("M" + std::to_string(1000 + i) + ".DTA", "");
  MakeFile("OTHER.TXT", "");
  StartMachine("0<Enter>");
  Run();

  // No name is a month's, so all of them stand in alphabetical order.
  std::vector<std::string> order{"ABCDEFGH"};
  for (int i = 0; i < 25; ++i) order.push_back("M" + std::to_string(1000 + i));
  for (std::size_t i = 0; i < order.size(); ++i) {
    // The list has five columns 130 pixels apart and rows 15 apart. Entry 24 stands at (550, 296);
    // entry 25, here M1024, would fall at (30, 311) and must not appear.
    const std::int16_t x = static_cast<std::int16_t>(30 + 130 * (i % 5));
    const std::int16_t y = static_cast<std::int16_t>(236 + 15 * (i / 5));
    EXPECT_EQ(Shows(x, y, order[i], 14), i < 25) << order[i];
  }
  // Nothing in the list's colour below its last row.
  EXPECT_EQ(CountShown(311, 349, 14), 0);
}

TEST_F(OpenMonthTest, MonthFilesAreListedByYearThenMonthAndOtherNamesAfter) {
  // Made in an order that is neither, with a directory named like a month among them.
  for (const char* name : {"NOTES.DTA", "DEC2023.DTA", "mar2024.dta", "JAN2024.DTA", "FEB2023.DTA", "ABC.DTA",
                           "JAN1999.DTA", "JAN20245.DTA"})
    MakeFile(name, "");
  std::filesystem::create_directory("NOV2023.DTA");
  StartMachine("0<Enter>");
  Run();
  // NOV2023 shows that a directory is listed as well, and MAR2024 that names appear in upper case.
  // JAN20245 has five digits, so it is no month and sorts among the other names.
  const std::vector<std::string> order = {"JAN1999", "FEB2023", "NOV2023",  "DEC2023", "JAN2024",
                                          "MAR2024", "ABC",     "JAN20245", "NOTES"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    EXPECT_TRUE(Shows(static_cast<std::int16_t>(30 + 130 * (i % 5)), static_cast<std::int16_t>(236 + 15 * (i / 5)),
                      order[i], 14))
        << order[i];
  }
}

TEST_F(OpenMonthTest, WithMoreMonthFilesThanTheListHoldsTheNewestTwentyFiveStandInCalendarOrder) {
  // OCT2021 to OCT2025, made newest first, and a name that is no month's.
  std::vector<std::string> months;
  for (int m = 0; m < 49; ++m) {
    // Counts on from October, index 9. For m = 3 the sum is 12, giving index 0 and year 2022; for
    // m = 48 it is 57, giving index 9 and 2025.
    const int month = (9 + m) % 12, year = 2021 + (9 + m) / 12;
    months.push_back(std::string(MonthCodes[static_cast<std::size_t>(month)].code) + std::to_string(year));
  }
  for (auto name = months.rbegin(); name != months.rend(); ++name) MakeFile(*name + ".DTA", "");
  MakeFile("NOTES.DTA", "");
  StartMachine("0<Enter>");
  Run();
  // Of the 49 months, indexes 24 to 48 are the newest 25. They fill the list, which leaves no cell
  // for NOTES.
  for (std::size_t i = 0; i < 25; ++i) {
    EXPECT_TRUE(Shows(static_cast<std::int16_t>(30 + 130 * (i % 5)), static_cast<std::int16_t>(236 + 15 * (i / 5)),
                      months[24 + i], 14))
        << months[24 + i];
  }
  EXPECT_EQ(months[24], "OCT2023");
  EXPECT_EQ(CountShown(311, 349, 14), 0);
}

TEST_F(OpenMonthTest, TodaysKeyAndAStartMonthAreTakenAsIfTyped) {
  // The scripted clock stands at 2024-01-15.
  struct Case {
    const char* what;
    const char* keys;
    std::optional<const char*> preset;
    const char* open;  // the month open afterwards
    bool refused;
  } cases[] = {
      {"F2 alone", "<F2>", {}, "JAN2024.DTA", false},
      {"F2 after letters", "mar<F2>", {}, "JAN2024.DTA", false},
      {"start month", "", "mar2024", "MAR2024.DTA", false},
      {"start month that is no month", "0<Enter>", "FOO1995", "FEB2024.DTA", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDirectory();
    StartMachine(c.keys);
    monthFileName_.Assign(AsciiBytes("FEB2024.DTA"));
    monthFile_.Assign("FEB2024.DTA");
    std::optional<gfx::ByteString<7>> preset;
    if (c.preset) preset = gfx::ByteString<7>(AsciiBytes(*c.preset));
    // The third argument stands in for typing, so the accepted start month needs no keys at all.
    // The refused one sounds the tones and then asks as usual, which the scripted 0 answers.
    OpenOrCreateMonth(monthFile_, monthFileName_, preset);
    EXPECT_EQ(OpenName(), c.open);
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(Tones(), c.refused ? std::vector<int>(3, 440) : std::vector<int>{});
    if (!c.refused) {
      // Holds for January and March alike; a row with a shorter month would need its own number of
      // days.
      EXPECT_TRUE(IsEmptyMonth(c.open, 31));
      // A start month keeps the case it was given, mar2024, while F2 puts JAN2024 in capitals and
      // replaces letters already typed.
      const std::string code = c.preset ? *c.preset : std::string(c.open).substr(0, 7);
      EXPECT_TRUE(Shows(140, 115, code, 11)) << "the code stands in the field as if typed";
    }
  }
}

TEST_F(OpenMonthTest, EmptyDirectoryLeavesTheListEmpty) {
  StartMachine("0<Enter>");
  Run();
  EXPECT_EQ(CountShown(234, 312, 14), 0);
  EXPECT_TRUE(Shows(gfx::CentreXForCount(29), 214, texts::kFileListHeading.view(), 14));
}

TEST_F(OpenMonthTest, WriteTestRetriesOrGivesUp) {
  // EROFS brings up the critical error prompt, answered with a or r; EACCES fails at once without
  // reading a key. screenDrawn is also the result expected of DiskWriteTest.
  struct Case {
    const char* what;
    const char* keys;
    int error;
    bool screenDrawn;
  } cases[] = {
      {"write-protected, abort", "a", EROFS, false},
      {"write-protected, retry succeeds", "r0<Enter>", EROFS, true},
      {"refused without a critical error", "", EACCES, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDirectory();
    StartMachine(c.keys, {{platform::FileOp::Create, "DUMMY.FIL", c.error, 1}});
    EXPECT_EQ(DiskWriteTest(), c.screenDrawn);
    if (c.screenDrawn) {
      // The retry used up only the r, so 0 and Enter are still there for the screen.
      Run();
      EXPECT_TRUE(Shows(gfx::CentreXForCount(29), 214, texts::kFileListHeading.view(), 14));
    }
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(std::filesystem::exists("DUMMY.FIL"), c.screenDrawn);
  }
}

TEST_F(OpenMonthTest, WriteTestWhoseCloseFailsHasFailedAndLeavesNoStatus) {
  // Here the file is created but its close fails. EIO prompts and is answered with a, while ENOSPC
  // fails without a prompt; neither may leave a status behind in IoResult.
  struct Case {
    const char* what;
    const char* keys;
    int error;
  } cases[] = {
      {"write fault, abort", "a", EIO},
      {"disk full, no critical error", "", ENOSPC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearDirectory();
    StartMachine(c.keys, {{platform::FileOp::Close, "DUMMY.FIL", c.error, 1}});
    EXPECT_FALSE(DiskWriteTest());
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(platform::IoResult(), 0);
  }
  // Retried, the test passes, and an existing month is taken as it is.
  ClearDirectory();
  MakeFile("JAN1995.DTA", "kept");
  // The r must be taken by the prompt; if it reached the field, it would spoil the month code
  // behind it.
  StartMachine("rJAN1995<Enter>", {{platform::FileOp::Close, "DUMMY.FIL", EIO, 1}}, 1'000'000);
  Run();
  EXPECT_EQ(OpenName(), "JAN1995.DTA");
  EXPECT_EQ(Contents("JAN1995.DTA"), "kept");
  EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(OpenMonthTest, NoMonthNoticeWaitsForEnter) {
  // Esc and x are read and ignored, and only Enter ends the notice.
  StartMachine("<Esc>x<Enter>");
  NoMonthFileNotice();
  EXPECT_EQ(KeysLeft(), 0u);
  EXPECT_EQ(Tones(), std::vector<int>(3, 440));
  EXPECT_TRUE(Shows(263, 175, texts::kNoMonthCaption1.view(), 4));
}

}  // namespace
}  // namespace monthlog
