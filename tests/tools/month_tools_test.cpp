// logbook-tool export, import, search and check, run as a person runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/charset.h"
#include "monthlog/month_file.h"
#include "monthlog/month_search.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;
// Both sizes come from the program's own header. The tests work out offsets from them: ten entries
// of 131 bytes make the 1310 of a day.
constexpr std::size_t kRecord = monthlog::kDayRecordBytes;
constexpr std::size_t kEntry = sizeof(monthlog::SlotEntry);

std::vector<std::uint8_t> Code(std::string_view utf8) {
  std::vector<std::uint8_t> out(utf8.size());
  // Text the code cannot hold marks the test as failed here, so a wrong expected value is not
  // mistaken for an error of the tool.
  gfx::Utf8Encoding encoding = gfx::EncodeUtf8(utf8, out);
  EXPECT_FALSE(encoding.failedAt) << utf8;
  out.resize(encoding.length);
  return out;
}

// 130 bytes, the most an entry holds, in 44 cells: letters with a vowel and a tone
// mark over them take one cell each.
std::vector<std::uint8_t> LongestEntry() {
  std::string text;
  // Each group is a letter, a vowel and a tone mark, three bytes in one cell: 43 * 3 = 129 bytes,
  // and the x makes 130 bytes in 44 cells.
  for (int i = 0; i < 43; ++i) text += "กี่";
  std::vector<std::uint8_t> code = Code(text + "x");
  EXPECT_EQ(code.size(), 130u);
  return code;
}

// A month file as bytes, days x 1310, every length byte 0.
struct MonthBytes {
  explicit MonthBytes(int days) : bytes(static_cast<std::size_t>(days) * kRecord, 0) {}
  // Day and slot count from 1, as in the tool's output. Day 29, slot 3 starts at 28 * 1310 + 2 *
  // 131 = 36942. A shorter text leaves the tail of a longer one behind it, so a test that compares
  // whole files has to clear that tail itself.
  void Set(int day, int slot, const std::vector<std::uint8_t>& text) {
    std::size_t at = static_cast<std::size_t>(day - 1) * kRecord + static_cast<std::size_t>(slot - 1) * kEntry;
    bytes[at] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 1));
  }
  std::vector<std::uint8_t> bytes;
};

// The length byte and the text of every entry: what a reader of the file sees.
std::vector<std::uint8_t> Significant(const std::vector<std::uint8_t>& file) {
  std::vector<std::uint8_t> out;
  for (std::size_t at = 0; at + kEntry <= file.size(); at += kEntry) {
    // A length byte above 130 is cut to 130, so the copy never reaches into the next entry. An
    // empty entry adds just its zero, which keeps the entries in step when two files are compared.
    const std::size_t n = std::min<std::size_t>(file[at], 130);
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(at + 1 + n));
  }
  return out;
}

class MonthToolsTest : public testing_support::ToolFolderTest {};

TEST_F(MonthToolsTest, ExportThenImportGivesBackTheSameEntries) {
  MonthBytes feb(29);                             // February of a leap year
  feb.Set(1, 1, Code("ตื่นนอน, ดื่มน้ำ \"สองแก้ว\""));  // comma, quotes, a tone mark on SARA AM
  feb.Set(1, 10, Code("Café crème à l'hôtel"));
  feb.Set(15, 5, LongestEntry());
  feb.Set(29, 3, Code("~ | * _ # < > [ ] { } ; :"));
  // Bytes past an entry's text mean nothing and need not come back.
  feb.bytes[15 * kRecord + 100] = 0xEE;
  Write("FEB2000.DTA", feb.bytes);

  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    const std::string exported = std::string("out.") + format;
    ASSERT_EQ(Run("export FEB2000.DTA --format " + std::string(format)), 0) << Err();
    Write(exported, Out());
    // The folder is emptied for each format. Otherwise the JSON round could pass on the file that
    // the CSV round left there.
    fs::remove_all(dir_ / "back");
    fs::create_directories(dir_ / "back");
    ASSERT_EQ(Run("import " + exported + " --into back"), 0) << Err();
    const std::vector<std::uint8_t> back = Bytes("back/FEB2000.DTA");
    ASSERT_EQ(back.size(), feb.bytes.size());
    EXPECT_EQ(Significant(back), Significant(feb.bytes));
  }
  ASSERT_EQ(Run("export FEB2000.DTA --format csv"), 0);
  // The text is cut at the line feed, so the carriage return stays at its end and proves that the
  // CSV lines end in CR LF.
  EXPECT_EQ(Out().substr(0, Out().find('\n')), "file,date,date_be,day,slot,from,to,text\r");
  // The Buddhist year is the common year plus 543, 2000 + 543 = 2543. The comma forces quotes
  // around the text, and each quote inside it is doubled.
  EXPECT_NE(Out().find("FEB2000.DTA,2000-02-01,2543-02-01,1,1,06.00,07.59,\"ตื่นนอน, ดื่มน้ำ \"\"สองแก้ว\"\"\"\r\n"),
            std::string::npos)
      << Out();
  // Slot 10 runs past midnight but keeps the date of the day it belongs to.
  EXPECT_NE(Out().find("FEB2000.DTA,2000-02-01,2543-02-01,1,10,24.00,05.59,Café crème"), std::string::npos);
}

// Standard input (-, /dev/stdin or no file) keeps import's promises: read whole and
// checked before anything is written.
TEST_F(MonthToolsTest, ImportReadsAPipe) {
  MonthBytes feb(29);
  feb.Set(3, 2, Code("ตลาดนัด"));
  Write("FEB2000.DTA", feb.bytes);
  const std::string tool = std::string(LOGBOOK_BINARY_DIR) + "/logbook-tool";
  for (const char* into : {"import - --into back", "import --into back", "import /dev/stdin --into back"}) {
    SCOPED_TRACE(into);
    fs::remove_all(dir_ / "back");
    fs::create_directories(dir_ / "back");
    // The status of a pipe is that of its last command, so this checks the import. A failed export
    // shows in the comparison after it.
    ASSERT_EQ(Shell(tool + " export FEB2000.DTA --format json | " + tool + " " + into), 0) << Err();
    EXPECT_EQ(Significant(Bytes("back/FEB2000.DTA")), Significant(feb.bytes));
  }
  // A good month first and a broken line after it: nothing at all is written.
  fs::remove_all(dir_ / "back");
  fs::create_directories(dir_ / "back");
  Write("in.csv", "file,day,slot,text\nMAR2000.DTA,1,1,ok\nFEB2000.DTA,30,1,no such day\n");
  EXPECT_EQ(Run("import - --into back <in.csv"), 1);
  EXPECT_NE(Err().find("standard input:3"), std::string::npos) << Err();
  EXPECT_TRUE(fs::is_empty(dir_ / "back"));
  EXPECT_EQ(Shell("true | " + tool + " import --into back"), 0) << Err();  // an empty pipe, like an empty file
  EXPECT_TRUE(fs::is_empty(dir_ / "back"));
}

TEST_F(MonthToolsTest, ExportShowsEmptyDaysOnlyWhenAsked) {
  MonthBytes apr(30);
  apr.Set(30, 2, Code("สวัสดี"));
  Write("APR2024.DTA", apr.bytes);
  ASSERT_EQ(Run("export APR2024.DTA"), 0) << Err();
  // Text is the format when none is named, and the 29 empty days leave no trace in it.
  EXPECT_EQ(Out(), "APR2024.DTA day 30: 2024-04-30 (BE 2567-04-30)\n  08.00-09.59  สวัสดี\n");
  ASSERT_EQ(Run("export APR2024.DTA --format json --all-days"), 0) << Err();
  const std::string json = Out();
  // With --all-days there is one JSON line for each day of April, including those whose list of
  // entries is empty.
  EXPECT_EQ(std::count(json.begin(), json.end(), '\n'), 30);
  EXPECT_NE(json.find("{\"file\":\"APR2024.DTA\",\"date\":\"2024-04-01\",\"date_be\":\"2567-04-01\",\"day\":1,"
                      "\"entries\":[]}\n"),
            std::string::npos);
  ASSERT_EQ(Run("export APR2024.DTA --format markdown"), 0) << Err();
  EXPECT_NE(Out().find("| 08.00-09.59 | สวัสดี |"), std::string::npos) << Out();
  // An unknown format is a mistake in the command (2). A file that is no month ends with 1.
  EXPECT_EQ(Run("export APR2024.DTA --format xml"), 2);
  EXPECT_EQ(Run("export NOTAMONTH.DTA"), 1);
}

TEST_F(MonthToolsTest, ImportReadsQuotedCommasQuotesAndLineBreaksAndNamesTheLine) {
  Write("in.csv",
        "file,day,slot,text\n"
        "JAN1995.DTA,7,1,\"one, two and \"\"three\"\"\"\n"
        "JAN1995.DTA,7,2,\"a line\n"
        "break\"\n"
        "JAN1995.DTA,7,3,fine\n"
        "JAN1995.DTA,8,1,back\\slash\n");
  EXPECT_EQ(Run("import in.csv"), 1);
  EXPECT_NE(Err().find("in.csv:3: a line break"), std::string::npos) << Err();
  EXPECT_NE(Err().find("in.csv:6: the character '\\'"), std::string::npos) << Err();
  EXPECT_EQ(Err().find("in.csv:5"), std::string::npos) << Err();
  EXPECT_FALSE(fs::exists(dir_ / "JAN1995.DTA"));  // nothing is written while anything is wrong

  // The same row with CR LF endings is read alike, and the carriage return does not become part of
  // the text.
  Write("in.csv", "file,day,slot,text\r\nJAN1995.DTA,7,1,\"one, two and \"\"three\"\"\"\r\n");
  ASSERT_EQ(Run("import in.csv"), 0) << Err();
  MonthBytes expected(31);
  expected.Set(7, 1, Code("one, two and \"three\""));
  EXPECT_EQ(Bytes("JAN1995.DTA"), expected.bytes);  // a new month is exactly what the program makes
}

TEST_F(MonthToolsTest, ImportRefusesWhatAMonthFileCannotHold) {
  const std::vector<std::uint8_t> longest = LongestEntry();
  // The longest entry is turned back into UTF-8, so the rows below can go exactly one byte past
  // it.
  const std::string longestText = gfx::DecodeToUtf8(longest);
  auto thai = [](int letters) {
    std::string s;
    for (int i = 0; i < letters; ++i) s += "ก";
    return s;
  };
  struct Case {
    const char* name;
    std::string row;
    const char* message;  // nothing: accepted
  };
  // Bytes and cells are separate limits. The 130-byte text is only 44 cells wide, while 100 plain
  // letters fit the bytes but not the 68 cells of the page. The 60 spaces in two rows count as
  // cells, so a reader that trimmed them would accept the 69-cell row.
  const Case cases[] = {
      {"130 bytes", "MAR2024.DTA,1,1," + longestText, nullptr},
      {"131 bytes", "MAR2024.DTA,1,1," + longestText + "a", "131 bytes"},
      {"68 cells, the width of the day page", "MAR2024.DTA,1,1," + std::string(60, ' ') + thai(8), nullptr},
      {"69 cells", "MAR2024.DTA,1,1," + std::string(60, ' ') + thai(9), "69 cells wide; the day page shows at most 68"},
      {"a 100-character line", "MAR2024.DTA,1,1," + std::string(100, 'a'), "100 cells wide"},
      {"overlong slash", "MAR2024.DTA,1,1,x\xC0\xAFy", "not valid UTF-8 (the bytes C0 AF at byte 2)"},
      {"overlong three bytes", "MAR2024.DTA,1,1,\xE0\x80\xAF", "not valid UTF-8 (the bytes E0 80 AF at byte 1)"},
      {"surrogate", "MAR2024.DTA,1,1,a\xED\xA0\x80", "not valid UTF-8 (the bytes ED A0 80 at byte 2)"},
      {"above U+10FFFF", "MAR2024.DTA,1,1,\xF4\x90\x80\x80", "not valid UTF-8 (the bytes F4 90 80 80 at byte 1)"},
      {"a letter without a code", "MAR2024.DTA,1,1,ẞ", "U+1E9E"},
      {"no such day", "FEB2023.DTA,29,1,x", "from 1 to 28"},
      {"no such slot", "MAR2024.DTA,1,11,x", "from 1 to 10"},
      {"not a month", "MAR95.DTA,1,1,x", "not a month file name"},
      {"a date that is not the day", "MAR2024.DTA,2,1,x,2024-03-01", "is not day 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A month left by an accepted case would make the next row meet an entry that is already
    // there, and the error would be a different one.
    fs::remove(dir_ / "MAR2024.DTA");
    // The header has a date column, so each row needs a fifth field. Rows without a date get an
    // empty one, which is allowed; the last case brings its own date and gets just the line end.
    Write("in.csv", "file,day,slot,text,date\n" + c.row + (c.row.find("2024-03") == std::string::npos ? ",\n" : "\n"));
    const int code = Run("import in.csv");
    if (!c.message) {
      EXPECT_EQ(code, 0) << Err();
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(Err().find(std::string("in.csv:2: ")), std::string::npos) << Err();
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
    EXPECT_FALSE(fs::exists(dir_ / "MAR2024.DTA"));
  }
}

TEST_F(MonthToolsTest, ImportKeepsExistingEntriesUnlessToldToOverwrite) {
  MonthBytes jun(30);
  jun.Set(3, 4, Code("ประชุม"));
  // This lies in day 4, slot 6, since 700 = 5 * 131 + 45. An import that rebuilt the month from
  // its texts would lose it, so its survival shows that untouched entries are copied byte for
  // byte.
  jun.bytes[3 * kRecord + 700] = 0x55;  // a stray byte in an entry that is not touched
  Write("JUN2023.DTA", jun.bytes);
  fs::permissions(dir_ / "JUN2023.DTA", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  Write("in.json", R"({"file":"jun2023.dta","day":3,"entries":[{"slot":5,"text":"new"}]}
{"file":"JUN2023.DTA","day":3,"entries":[{"slot":4,"text":"เลื่อน"}]})");
  EXPECT_EQ(Run("import in.json"), 1);
  EXPECT_NE(Err().find("in.json:2: day 3, 12.00-13.59 of JUN2023.DTA already holds \"ประชุม\""), std::string::npos)
      << Err();
  EXPECT_EQ(Bytes("JUN2023.DTA"), jun.bytes);

  ASSERT_EQ(Run("import in.json --overwrite"), 0) << Err();
  jun.Set(3, 4, Code("เลื่อน"));
  // Day 3, slot 4 starts at 2 * 1310 + 3 * 131, then come its length byte and the 6 bytes of the
  // new text. The remaining 124 bytes of the entry are expected to be zero.
  std::fill_n(jun.bytes.begin() + 2 * kRecord + 3 * kEntry + 1 + 6, 130 - 6, 0);
  jun.Set(3, 5, Code("new"));
  EXPECT_EQ(Bytes("JUN2023.DTA"), jun.bytes);
  // The month keeps its permissions when it is replaced, so the group can still read it and others
  // still cannot.
  EXPECT_EQ(fs::status(dir_ / "JUN2023.DTA").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const auto& entry : fs::directory_iterator(dir_))  // no temporary file is left behind
    EXPECT_NE(entry.path().filename().string().substr(0, 9), ".JUN2023.") << entry.path();

  // One byte short of 31 days. Import refuses to add to a month whose size is wrong, even though
  // day 1 is all there.
  Write("JUL2023.DTA", std::vector<std::uint8_t>(31 * kRecord - 1, 0));
  Write("in.csv", "file,day,slot,text\nJUL2023.DTA,1,1,x\n");
  EXPECT_EQ(Run("import in.csv"), 1);
  EXPECT_NE(Err().find("damaged"), std::string::npos) << Err();
}

TEST_F(MonthToolsTest, ImportNamesTheLineOfWhatIsWrongInJson) {
  struct Case {
    const char* name;
    std::string json;
    std::vector<const char*> messages;
  } cases[] = {
      {"not JSON on line 3",
       "{\"file\":\"JAN2026.DTA\",\n\"day\":1,\n\"entries\":[tru]}\n",
       {"in.json:3: syntax error while parsing value - invalid literal"}},
      {"cut short",
       "{\"file\":\"JAN2026.DTA\",\"day\":1,\n\"entries\":[{\"slot\":1,\"text\":\"x\"}\n",
       {"in.json:3: syntax error while parsing array - unexpected end of input"}},
      {"values that are no day, one a number at the end of a line",
       "[{\"file\":\"JAN2026.DTA\",\"day\":1}, 5,\n \"s\"]\n7\n8 "
       "{\"file\":\"JAN2026.DTA\",\"day\":2,\"entries\":5\n}\n",
       {"in.json:1: each day must be a JSON object", "in.json:2: each day must be a JSON object",
        "in.json:3: each day must be a JSON object", "in.json:4: each day must be a JSON object",
        "in.json:4: \"entries\" must be an array"}},
      {"entries without a text, the last key of a name counting",
       "{\"file\":7,\"day\":1}\n{\"file\":7,\"file\":\"JAN2026.DTA\",\"day\":1,\"entries\":[\n{\"slot\":1},\n[],\n"
       "{\"slot\":2,\"text\":\"x\",\"text\":{\"nested\":[1,[2]]}}]}\n",
       {"in.json:1: the day has no \"file\"", "in.json:3: each entry needs a \"slot\" and a \"text\"",
        "in.json:4: each entry needs a \"slot\" and a \"text\"",
        "in.json:5: each entry needs a \"slot\" and a \"text\""}},
      {"a slot that is no whole number",
       "{\"file\":\"JAN2026.DTA\",\"day\":1e0,\"entries\":[{\"slot\":2.5,\"text\":\"x\"}]}",
       {"in.json:1: the slot must be a number from 1 to 10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("in.json", c.json);
    EXPECT_EQ(Run("import in.json"), 1);
    std::string expected;
    for (const char* message : c.messages) expected += std::string("logbook-tool import: ") + message + "\n";
    std::string said;
    for (std::size_t at = 0; at < Err().size();) {  // each line up to the parser's own detail
      const std::size_t end = Err().find('\n', at);
      std::string line = Err().substr(at, end - at);
      // The JSON parser adds details of its own after a semicolon. They are cut off, so the test
      // does not depend on their wording.
      if (line.find(" - ") != std::string::npos) line = line.substr(0, line.find(';'));
      if (line != "logbook-tool import: nothing was written") said += line + "\n";
      at = end + 1;
    }
    for (const char* message : c.messages) EXPECT_NE(said.find(message), std::string::npos) << message << "\n" << said;
    // The messages are searched one by one, which would not notice an extra one, so the number of
    // lines must match as well.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), static_cast<long>(c.messages.size())) << said;
    EXPECT_FALSE(fs::exists(dir_ / "JAN2026.DTA"));
  }
}

TEST_F(MonthToolsTest, EachCommandsHelpAndUsageErrorsComeFromItsOneDefinition) {
  struct Case {
    const char* args;
    const char* message;
  } errors[] = {
      {"export X.DTA --format=xml", "unknown format 'xml'"},
      {"export", "FILE.DTA is required"},
      {"print X.DTA 7 --out x.txt", "takes a file ending in .pdf, .png or .prn"},
      {"search", "TEXT is required"},
      {"search a b c", "too many arguments: c"},
      {"import in.csv --into", "--into"},
      {"title only-one.png", "OUTPUT.FIG is required"},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.args);
    // Each of these is a mistake in the command itself, so the status is 2, whichever command it
    // is.
    EXPECT_EQ(Run(c.args), 2);
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
    // Followed by the usage and where to read more, not by the whole help.
    EXPECT_NE(Err().find("\nusage: logbook-tool "), std::string::npos) << Err();
    EXPECT_NE(Err().find("\nTry 'logbook-tool "), std::string::npos) << Err();
    EXPECT_EQ(Err().find("Options:"), std::string::npos) << Err();
  }
  // The options are searched with the line break and the two spaces before them. That way they
  // must stand in the list of options, and their mention in the usage line is not enough.
  struct Help {
    const char* command;
    std::vector<const char*> lines;
  } helps[] = {
      {"import",
       {"usage: logbook-tool import [FILE.csv|FILE.json] [--into DIR] [--overwrite]\n", "\n  --into DIR ",
        "\n  --overwrite "}},
      {"search",
       {"usage: logbook-tool search TEXT [DIR] [--case] [--regex] [--color auto|always|never]\n", "\n  --case ",
        "\n  --regex "}},
      {"print", {"usage: logbook-tool print FILE.DTA DAY [--out FILE.pdf|FILE.png|FILE.prn]\n"}},
  };
  for (const Help& h : helps) {
    SCOPED_TRACE(h.command);
    ASSERT_EQ(Run(std::string(h.command) + " --help"), 0);
    for (const char* line : h.lines) EXPECT_NE(Out().find(line), std::string::npos) << line << "\n" << Out();
  }
}

// Colour as people set it: --color first, then NO_COLOR and TERM=dumb, then whether
// standard output is a terminal (a pseudo-terminal from script(1) here).
TEST_F(MonthToolsTest, SearchColoursTheMatchesAsPeopleSetIt) {
  MonthBytes jan(31);
  jan.Set(2, 1, Code("ไปตลาด"));
  Write("JAN2024.DTA", jan.bytes);
  // An empty environment and option leave the choice to the terminal. The last two rows show that
  // --color=always wins both over a file as output and over NO_COLOR.
  struct Case {
    const char* env;
    const char* option;
    bool terminal;
    bool coloured;
  } cases[] = {
      {"", "", true, true},
      {"", "", false, false},
      {"NO_COLOR=1", "", true, false},
      {"NO_COLOR=", "", true, true},  // set but empty counts as unset
      {"TERM=dumb", "", true, false},
      {"", "--color=never", true, false},
      {"", "--color=auto", false, false},
      {"", "--color=always", false, true},
      {"NO_COLOR=1", "--color always", false, true},
  };
  const std::string tool = std::string(LOGBOOK_BINARY_DIR) + "/logbook-tool";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.env) + " " + c.option + (c.terminal ? " terminal" : " file"));
    const std::string search = tool + " search ตลาด " + c.option;
    // The variables of whoever runs the tests are reset first, and the case's own setting comes
    // after them, so TERM=dumb replaces xterm. The option -e makes script(1) return the status of
    // the search, and its own record goes to /dev/null.
    const std::string command = "env -u NO_COLOR TERM=xterm " + std::string(c.env) + " " +
                                (c.terminal ? "script -qec '" + search + "' /dev/null" : search);
    ASSERT_EQ(Shell(command + " >.stdout"), 0) << Err();
    EXPECT_NE(Out().find("ไป"), std::string::npos) << Out();
    // Just the match is wrapped in bold red and the reset. The word before it is printed in both
    // modes, so a search that found nothing cannot pass as one without colour.
    EXPECT_EQ(Out().find("\x1b[1;31mตลาด\x1b[0m") != std::string::npos, c.coloured) << Out();
  }
  EXPECT_EQ(Run("search ตลาด --color=red"), 2);
}

TEST_F(MonthToolsTest, SearchFindsThaiInTheProgramsCode) {
  MonthBytes jan(31), dec(31);
  jan.Set(2, 1, Code("ไปตลาดซื้อน้ำปลา"));
  jan.Set(9, 7, Code("น้ำท่วม"));
  dec.Set(31, 10, Code("ฉลองปีใหม่ ดื่มน้ำ"));
  Write("logs/JAN2024.DTA", jan.bytes);
  Write("logs/DEC2023.DTA", dec.bytes);
  // The bytes are those of January, so if this file were searched, its two entries would show up
  // as extra lines below.
  Write("logs/NOTES.DTA", jan.bytes);  // not a month file: not searched

  ASSERT_EQ(Run("search น้ำ logs"), 0) << Err();
  EXPECT_EQ(Out(),
            "logs/DEC2023.DTA day 31 slot 10 24.00-05.59: ฉลองปีใหม่ ดื่มน้ำ\n"
            "logs/JAN2024.DTA day 2 slot 1 06.00-07.59: ไปตลาดซื้อน้ำปลา\n"
            "logs/JAN2024.DTA day 9 slot 7 18.00-19.59: น้ำท่วม\n");
  EXPECT_EQ(Run("search ตลาด logs/"), 0);
  // As with grep, 1 means that nothing was found, also in a folder without months. A query that
  // cannot be written in the program's code is an error, 2.
  EXPECT_EQ(Run("search ตลาด"), 1);  // the current directory holds no month
  EXPECT_EQ(Run("search ปลาทู logs"), 1);
  EXPECT_EQ(Out(), "");
  EXPECT_EQ(Run("search 'a\\b' logs"), 2);
  EXPECT_NE(Err().find("U+005C"), std::string::npos) << Err();
}

// Thai typed in orders that look the same is one text: import stores the line editor's
// order, export and search show the written one, and both searches find every spelling
// with every other, and no text in a spelling that reads otherwise.
TEST_F(MonthToolsTest, ThaiSpellingsThatLookTheSameAreOneTextInImportExportAndBothSearches) {
  struct Word {
    std::string written;                 // as export writes it
    std::vector<std::string> spellings;  // the same, as the web may bring it
  } words[] = {
      {"ที่", {"ที่", "ท\u0E48\u0E35", "ที่\u0E48"}},  // tone before the vowel above; repeated
      {"น้ำ", {"น้ำ", "น\u0E33\u0E49", "น\u0E49\u0E4D\u0E32", "น\u0E4D\u0E49\u0E32", "น้ำ\u0E49"}},  // SARA AM spelled out
      {"ซ้ำ", {"ซ้ำ"}},
      {"นำทาง", {"นำทาง"}},
  };
  std::string csv = "file,day,slot,text\n";
  // The counter numbers the spellings from 0 and gives each an entry of its own: number 3 goes to
  // day 1, slot 4. The ten spellings fill day 1 exactly.
  int slot = 0;
  for (const Word& w : words)
    for (const std::string& spelling : w.spellings)
      csv +=
          "JAN2026.DTA," + std::to_string(1 + slot / 10) + "," + std::to_string(1 + slot % 10) + "," + spelling + "\n",
          ++slot;
  Write("in.csv", csv);
  ASSERT_EQ(Run("import in.csv"), 0) << Err();

  // Stored in the editor's order, whatever the spelling: what looks the same is the same.
  const std::vector<std::uint8_t> file = Bytes("JAN2026.DTA");
  // The walk starts again in the same order, so the counter leads to the entry that the same
  // spelling was imported into.
  slot = 0;
  for (const Word& w : words)
    for (const std::string& spelling : w.spellings) {
      const std::size_t at =
          static_cast<std::size_t>(slot / 10) * kRecord + static_cast<std::size_t>(slot % 10) * kEntry;
      const std::vector<std::uint8_t> stored(file.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                             file.begin() + static_cast<std::ptrdiff_t>(at + 1 + file[at]));
      // The entry is compared with the code of the written form, whatever spelling came in. All
      // five ways to type น้ำ must therefore give the same bytes.
      EXPECT_EQ(stored, Code(w.written)) << spelling;
      ++slot;
    }
  ASSERT_EQ(Run("export JAN2026.DTA --format json"), 0) << Err();
  for (const Word& w : words)
    for (const std::string& spelling : w.spellings)
      if (spelling != w.written) {
        // The quotes around the spelling make this look for the whole text of an entry, not for a
        // piece of a longer one.
        EXPECT_EQ(Out().find("\"" + spelling + "\""), std::string::npos) << spelling;
      }

  for (const Word& sought : words)
    for (const std::string& query : sought.spellings) {
      SCOPED_TRACE(query);
      EXPECT_EQ(Run("search '" + query + "'"), 0) << Err();
      // Every line the tool prints holds the word as written, and no other word's line.
      std::istringstream lines(Out());
      int printed = 0;
      for (std::string line; std::getline(lines, line); ++printed)
        EXPECT_NE(line.find(": " + sought.written), std::string::npos) << line;
      // A query finds as many lines as the word has spellings, since each was stored once: any way
      // of typing น้ำ prints five lines, any way of typing ที่ three.
      EXPECT_EQ(printed, static_cast<int>(sought.spellings.size()));
      // The window's search: the entry as stored, the text as the bytes it came in.
      for (const Word& w : words)
        EXPECT_EQ(monthlog::EntryHolds(Code(w.written), Code(query)), &w == &sought) << w.written;
    }
  // A plain search for bytes would get these wrong. น้ำ is stored as น, SARA AM, tone mark, so the
  // bytes of นำ are its beginning and those of น้ do not stand together in it. By what is read, นำ
  // is only in นำทาง, and น้ is in all five entries of น้ำ.
  struct Part {
    const char* text;
    int found;
  } parts[] = {{"นำ", 1}, {"น้", 5}, {"ซ้", 1}, {"คำ", 0}, {"ที", 3}};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.text);
    EXPECT_EQ(Run(std::string("search ") + p.text), p.found > 0 ? 0 : 1) << Err();
    const std::string out = Out();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), p.found) << out;
  }
}

TEST_F(MonthToolsTest, SearchMatchesAsPeopleType) {
  MonthBytes jan(31);
  jan.Set(5, 3, Code("Meeting at 10 with ÉMILE"));
  jan.Set(6, 1, Code("ประชุม 9 โมง ห้อง 12"));
  jan.Set(7, 2, Code("meeting again: émile"));
  jan.Set(8, 4, Code("น้ำท่วม ถนน 3 สาย"));
  jan.Set(9, 5, Code("noël à münchen, à la fête, hôtel naïve, ça va"));
  Write("JAN2026.DTA", jan.bytes);
  // The expected lines are written out in full, so each case also checks the day, the slot and the
  // hours, not just that something matched.
  const std::string day5 = "JAN2026.DTA day 5 slot 3 10.00-11.59: Meeting at 10 with ÉMILE\n";
  const std::string day6 = "JAN2026.DTA day 6 slot 1 06.00-07.59: ประชุม 9 โมง ห้อง 12\n";
  const std::string day7 = "JAN2026.DTA day 7 slot 2 08.00-09.59: meeting again: émile\n";
  const std::string day8 = "JAN2026.DTA day 8 slot 4 12.00-13.59: น้ำท่วม ถนน 3 สาย\n";
  const std::string day9 = "JAN2026.DTA day 9 slot 5 14.00-15.59: noël à münchen, à la fête, hôtel naïve, ça va\n";
  // Letters match in either case unless --case is given, and the accented ones do too. Thai digits
  // in a query stand for the plain ones in the code, so ๑๒ finds the 12 of day 6, while ๔ finds
  // nothing because no entry has a 4. In a pattern the dot takes one whole Thai character, so ป.ะ
  // matches the start of ประชุม.
  struct Case {
    const char* args;
    std::string found;  // empty: nothing, status 1
  } cases[] = {
      {"meeting", day5 + day7},
      {"MEETING", day5 + day7},
      {"meeting --case", day7},
      {"Meeting --case", day5},
      {"émile", day5 + day7},  // the accented capitals fold too
      {"ÉMILE --case", day5},
      {"๑๒", day6},  // Thai digits typed in the query
      {"'ห้อง ๑๒'", day6},
      {"๔", ""},
      {"--regex 'm[a-z]+g a'", day5 + day7},
      {"--regex --case 'm[a-z]+g a'", day7},
      {"--regex --case 'M[a-z]+g a'", day5},
      {"--regex '^ป.ะ'", day6},  // . is one Thai character, not one byte
      {"--regex 'น้ำ.+ [๐-๙] '", day8},
      {"--regex 'é'", day5 + day7},
      {"--regex '[0-9]{2}$'", day6},
      {"--regex 'x{2}'", ""},
      // Capitals the code has no letter for match the small letters it has.
      {"NOËL", day9},
      {"MÜNCHEN", day9},
      {"FÊTE", day9},
      {"HÔTEL", day9},
      {"NAÏVE", day9},
      {"'À LA'", day9},
      {"'AGAIN: ÉMILE'", day7},
      {"'ÇA VA'", day9},  // a capital the code has, folded as the window's search folds it
      {"'ÇA VA' --case", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(Run(std::string("search ") + c.args), c.found.empty() ? 1 : 0) << Err();
    EXPECT_EQ(Out(), c.found);
  }
  // Only a character neither of whose cases has a code is refused; with --case a capital
  // must be the capital.
  for (const char* args : {"NOËL --case", "'Ø'", "'ø'"}) {
    EXPECT_EQ(Run(std::string("search ") + args), 2) << args;
    EXPECT_NE(Err().find("has no code in the log book"), std::string::npos) << Err();
  }
  // What RE2 refuses, with its own word for why: a stray parenthesis, a backreference.
  for (const char* pattern : {"(", "(a)\\1"}) {
    EXPECT_EQ(Run("search --regex '" + std::string(pattern) + "' ."), 2) << pattern;
    EXPECT_NE(Err().find("not a regular expression: "), std::string::npos) << Err();
  }
  // 30 000 nested groups, which ran std::regex out of stack, are an ordinary pattern.
  const std::string nested = std::string(30000, '(') + "naïve" + std::string(30000, ')');
  EXPECT_EQ(Run("search --regex '" + nested + "' ."), 0) << Err();
  EXPECT_EQ(Out(), day9);
  // The shell's printf turns the octal 300 and 257 into the bytes C0 and AF, an overlong slash.
  // They have to be refused before they reach the pattern matcher as text.
  EXPECT_EQ(Run("search --regex \"$(printf '\\300\\257')\" ."), 2);
  EXPECT_NE(Err().find("not valid UTF-8"), std::string::npos) << Err();

  // Marked on a terminal only.
  ASSERT_EQ(Run("search meet"), 0);
  EXPECT_EQ(Out().find('\x1b'), std::string::npos);
  // The search runs on a pseudo-terminal, whose output script(1) passes on to .stdout, where Out()
  // finds it. Without the terminal, no colour would be written.
  ASSERT_EQ(std::system(("cd " + dir_.string() + " && script -qec '" + std::string(LOGBOOK_BINARY_DIR) +
                         "/logbook-tool search --regex g.a' /dev/null >.stdout 2>&1")
                            .c_str()),
            0);
  // The pattern matches the g, the space and the a across two words, and the colour codes enclose
  // exactly those three characters.
  EXPECT_NE(Out().find("meetin\x1b[1;31mg a\x1b[0mgain: émile"), std::string::npos) << Out();
}

TEST_F(MonthToolsTest, CheckNamesWhatIsWrong) {
  MonthBytes sound(30);
  sound.Set(1, 1, Code("ปกติ"));
  // Each case gets its own copy of the sound month with one change, so every message can come from
  // that change alone.
  auto with = [&](auto change) {
    MonthBytes m = sound;
    change(m.bytes);
    return m.bytes;
  };
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::uint8_t> bytes;
    const char* message;  // nothing: sound
  };
  // The part record is 30 * 1310 - 10 = 39290 bytes, which is 29 records and 1300 bytes over. The
  // damaged length byte is the first byte of the last entry, at 29 * 1310 + 9 * 131 = 39169. The
  // byte 96 at index 3 is the third letter of ปกติ, because index 0 holds the length, so the
  // message says position 3.
  const Case cases[] = {
      {"sound", "SEP2024.DTA", sound.bytes, nullptr},
      {"lower-case name", "sep2024.dta", sound.bytes, nullptr},
      {"not a month name", "SEPT2024.DTA", sound.bytes, "the name is not a month file name"},
      {"year below 1000", "SEP0999.DTA", sound.bytes, "the name is not a month file name"},
      {"a part record", "SEP2024.DTA", with([](auto& b) { b.resize(b.size() - 10); }),
       "the size, 39290 bytes, is not a whole number of 1310-byte day records (29 records and 1300 bytes)"},
      {"a day too many", "SEP2024.DTA", with([](auto& b) { b.resize(b.size() + kRecord); }),
       "31 day records, but the month has 30 days"},
      {"a length above 130", "SEP2024.DTA", with([](auto& b) { b[29 * kRecord + 9 * kEntry] = 200; }),
       "day 30, slot 10 (24.00-05.59): the length byte is 200, above 130"},
      {"a byte with no glyph", "SEP2024.DTA", with([](auto& b) { b[3] = 96; }),
       "day 1, slot 1 (06.00-07.59): 1 byte with no glyph (code at position): 96 at 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is made anew, so a file of an earlier case under another name is not left beside
    // this one.
    fs::remove_all(dir_ / "f");
    Write("f/" + c.file, c.bytes);
    const int code = Run("check f/" + c.file);
    if (!c.message) {
      EXPECT_EQ(code, 0) << Out();
      // A sound month gives this one line and nothing else. For a bad one the test looks for the
      // message within the output, as other findings may follow from the same change.
      EXPECT_EQ(Out(), "f/" + c.file + ": ok\n");
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(Out().find("f/" + c.file + ": " + c.message), std::string::npos) << Out();
  }
  // No file named is a usage error (2). A file that is not there is a finding of the check (1).
  EXPECT_EQ(Run("check"), 2);
  EXPECT_EQ(Run("check f/missing.DTA"), 1);
}

TEST_F(MonthToolsTest, EverySubcommandExplainsItself) {
  for (const char* command : {"export", "import", "search", "check", "print", "title"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Run(std::string(command) + " --help"), 0);
    // Searching backwards from position 0 can match only at the very start, so the help must open
    // with the usage line of the command that was asked for.
    EXPECT_EQ(Out().rfind(std::string("usage: logbook-tool ") + command, 0), 0u) << Out();
  }
  EXPECT_EQ(Run("--help"), 0);
  for (const char* command : {"export", "import", "search", "check"}) EXPECT_NE(Out().find(command), std::string::npos);
  // X.DTA does not exist either, but the status is 2 and the message names the option, so a bad
  // option is reported ahead of a bad file.
  EXPECT_EQ(Run("export --bogus X.DTA"), 2);
  EXPECT_NE(Err().find("unknown option --bogus"), std::string::npos);
}

}  // namespace
