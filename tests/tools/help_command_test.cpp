// logbook-tool help-file, run as the build runs it: UTF-8 text in, pages of line slots out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/charset.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;

// A slot is one length byte followed by 160 bytes of text. Ten slots laid end to end make a page,
// 10 * 161 = 1610, with nothing between pages.
constexpr std::size_t kSlot = 161;
constexpr std::size_t kPage = 1610;

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class HelpCommandTest : public testing_support::ToolFolderTest {
 protected:
  int Build(const std::string& text) {
    // Run leaves an earlier HELP.VGA in place when the tool refuses, so a test that expects no
    // output has to remove the old file before it calls this.
    Write("help.txt", text);
    return Run("help-file help.txt HELP.VGA");
  }
  fs::path Output() const { return dir_ / "HELP.VGA"; }
  // The stored line of a page's slot, length byte first.
  std::vector<std::uint8_t> Slot(std::size_t page, std::size_t line) {
    auto bytes = ReadBytes(Output());
    auto at = bytes.begin() + static_cast<std::ptrdiff_t>(page * kPage + line * kSlot);
    return {at, at + kSlot};
  }
  static std::vector<std::uint8_t> Stored(std::vector<std::uint8_t> text) {
    // The rest of the slot is zero, so comparing whole slots also proves that the tool pads with
    // zeros after the text.
    std::vector<std::uint8_t> slot(kSlot, 0);
    slot[0] = static_cast<std::uint8_t>(text.size());
    std::copy(text.begin(), text.end(), slot.begin() + 1);
    return slot;
  }
};

TEST_F(HelpCommandTest, LaysLinesOutInPagesOfTenSlots) {
  // น้ำ: the tone mark goes after SARA AM in the program's code.
  std::string text = "Hello\r\n\nกา น้ำ\n---\n";
  for (int i = 1; i <= 10; ++i) text += "line " + std::to_string(i) + "\n";
  // The closing --- ends the third page and opens no fourth, which is why the file must be exactly
  // three pages long.
  text += "---\nÉ\n---\n";
  ASSERT_EQ(Build(text), 0) << Err();
  ASSERT_EQ(ReadBytes(Output()).size(), 3 * kPage);

  EXPECT_EQ(Slot(0, 0), Stored({'H', 'e', 'l', 'l', 'o'}));
  EXPECT_EQ(Slot(0, 1), Stored({}));
  EXPECT_EQ(Slot(0, 2), Stored({161, 206, ' ', 183, 207, 225}));
  for (std::size_t line = 3; line < 10; ++line) EXPECT_EQ(Slot(0, line), Stored({})) << line;
  EXPECT_EQ(Slot(1, 9), Stored({'l', 'i', 'n', 'e', ' ', '1', '0'}));
  EXPECT_EQ(Slot(2, 0), Stored({144}));
}

TEST_F(HelpCommandTest, EmptyTextGivesAFileOfNoPages) {
  ASSERT_EQ(Build(""), 0) << Err();
  EXPECT_TRUE(fs::exists(Output()));
  EXPECT_EQ(fs::file_size(Output()), 0u);
}

TEST_F(HelpCommandTest, RefusesWhatThePagesCannotHoldNamingTheLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* error;  // expected in the message; empty when the text is accepted
  };
  // Each of these letters takes three bytes in UTF-8, 483 in all, yet the message must say 161:
  // the limit counts bytes of the program's code.
  std::string thai161;
  for (int i = 0; i < 161; ++i) thai161 += "ก";
  std::string elevenLines = "---\n";
  for (int i = 1; i <= 11; ++i) elevenLines += "l\n";
  const std::vector<Case> cases = {
      {"160 bytes fit", "top\n" + std::string(160, 'a') + "\n", ""},
      {"161 bytes do not", "top\n" + std::string(161, 'a') + "\n", ":2: the line takes 161 bytes"},
      {"a Thai character is one byte", "top\n" + thai161 + "\n", ":2: the line takes 161 bytes"},
      {"a character the code lacks", "a\nb\nเลข ๑\n", ":3: character 5 of the line, \"๑\""},
      {"a backslash", "a\\b\n", ":1: character 2 of the line, \"\\\""},
      {"a tab", "a\tb\n", ":1: character 2 of the line, with the byte value 9"},
      {"eleven lines on a page", elevenLines, ":12: page 2 has more than 10 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The accepted case leaves an output behind, which would make the next case's check for no
    // file fail.
    fs::remove(Output());
    int code = Build(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(code, 0) << Err();
      continue;
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(Err().find(c.error), std::string::npos) << Err();
    EXPECT_FALSE(fs::exists(Output()));
  }
}

TEST_F(HelpCommandTest, HelpAndWrongArguments) {
  EXPECT_EQ(Run("help-file --help"), 0);
  EXPECT_FALSE(Out().empty());
  EXPECT_EQ(Run("help-file only-one"), 2);
}

// The command's old name, help TEXT OUTPUT, still builds the file, and says the new one.
TEST_F(HelpCommandTest, TheOldNameStillBuildsTheFile) {
  Write("help.txt", "one line\n");
  EXPECT_EQ(Run("help help.txt HELP.VGA"), 0) << Err();
  EXPECT_EQ(fs::file_size(Output()), kPage);
  EXPECT_NE(Err().find("is now \"help-file TEXT OUTPUT\""), std::string::npos) << Err();
}

// The help text the build makes: whole pages, and every line inside the page frame.
TEST(BuiltHelpFile, EveryLineFitsTheScreen) {
  // This reads the build's own product, not the test folder. If the build has not made it, the
  // vector is empty and the next assertion stops the test.
  auto bytes = ReadBytes(fs::path(LOGBOOK_BINARY_DIR) / "data" / "HELP.VGA");
  ASSERT_GT(bytes.size(), 0u);
  ASSERT_EQ(bytes.size() % kPage, 0u);
  for (std::size_t slot = 0; slot < bytes.size() / kSlot; ++slot) {
    const std::uint8_t* line = bytes.data() + slot * kSlot;
    // The length is checked before the loop below trusts it, which keeps the reads inside the
    // slot.
    ASSERT_LE(line[0], 160);
    // Width is the sum of the advances of the stored codes, not their number: from 19 to 632
    // leaves 613 for the whole line.
    int right = 19;
    for (int i = 1; i <= line[0]; ++i) right += gfx::Advance(line[i]);
    EXPECT_LE(right, 632) << "page " << slot / 10 + 1 << ", line " << slot % 10 + 1;
  }
}

}  // namespace
