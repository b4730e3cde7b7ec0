// logbook-tool title, run as the build runs it: PNG in, screen-image file out.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;
using testing_support::RgbaPicture;

// Builds small pictures pixel by pixel, saves them as PNG, runs the tool's title command on them
// and checks the screen-image file or the refusal. Build does the saving and the run, always
// reading in.png and writing the path Output names, so a later run in the same test meets the
// earlier one's files. One test spells out a whole file byte by byte, others check the size
// limits, the messages and the exit codes, and the last looks at a title file made by the build.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TitleCommandTest : public testing_support::ToolFolderTest {
 protected:
  // Runs the tool on `picture`; returns its exit code and keeps its stderr.
  int Build(const RgbaPicture& picture) {
    EXPECT_TRUE(testing_support::WritePng((dir_ / "in.png").string(), picture));
    return Run("title " + (dir_ / "in.png").string() + " " + Output().string());
  }
  fs::path Output() const { return dir_ / "OUT.FIG"; }
};

constexpr std::array<std::uint8_t, 4> kBlack{0, 0, 0, 255};

TEST_F(TitleCommandTest, WritesHeaderAndRowsInPlaneOrder) {
  // Ten pixels need two bytes in each plane, which brings the second byte and its unused low bits
  // into the test.
  RgbaPicture picture(10, 2, kBlack);
  picture.at(0, 0) = {85, 85, 85, 255};                              // 8: plane 3 only
  picture.at(1, 0) = {0, 0, 170, 255};                               // 1: plane 0 only
  picture.at(2, 0) = {170, 85, 0, 255};                              // 6: planes 2 and 1
  picture.at(9, 0) = {255, 255, 255, 255};                           // 15: every plane, second byte
  for (int x = 0; x < 10; ++x) picture.at(x, 1) = {0, 170, 0, 255};  // 2: plane 1
  ASSERT_EQ(Build(picture), 0) << Err();

  std::vector<std::uint8_t> expected = {32};
  for (char c : std::string("ORU_*.FIG  save screen for  ORU ")) expected.push_back(static_cast<std::uint8_t>(c));
  // Each row is 14 bytes: a 4-byte head that begins with the width less one, two bytes for each
  // plane from 3 down to 0, and two zeros. The leftmost pixel is the high bit, so x = 9 sets 0x40
  // in the second byte.
  std::vector<std::uint8_t> rest = {
      0,  0, 0, 0, 0,  // reserved
      14, 0,           // S = 6 + 4 * 2
      1,  0,           // L: two rows
      9,  0, 0, 0, 0x80, 0x40, 0x20, 0x40, 0x20, 0x40, 0x40, 0x40, 0, 0,
      9,  0, 0, 0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xC0, 0x00, 0x00, 0, 0,
  };
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(ReadBytes(Output()), expected);
}

TEST_F(TitleCommandTest, RefusesWhatCannotBeShown) {
  struct Case {
    const char* name;
    int width, height;
    int x, y;
    std::array<std::uint8_t, 4> colour;
    const char* message;
  };
  // The oversized pictures are all black, a colour the tool accepts, so only their size can be the
  // reason for refusal.
  const Case cases[] = {
      {"colour off the palette", 8, 4, 3, 2, {1, 2, 3, 255}, "pixel (3, 2)"},
      {"near miss of light blue", 8, 4, 7, 0, {85, 85, 254, 255}, "pixel (7, 0)"},
      {"translucent pixel", 8, 4, 0, 3, {0, 0, 170, 128}, "pixel (0, 3)"},
      {"wider than the screen", 641, 1, 0, 0, kBlack, "641 x 1"},
      {"taller than the screen", 1, 351, 0, 0, kBlack, "1 x 351"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the output path first, so that the check at the end of the loop speaks for this case
    // alone.
    fs::remove(Output());
    RgbaPicture picture(c.width, c.height, kBlack);
    picture.at(c.x, c.y) = c.colour;
    EXPECT_EQ(Build(picture), 1);
    EXPECT_NE(Err().find(c.message), std::string::npos) << Err();
    EXPECT_FALSE(fs::exists(Output()));
  }
}

TEST_F(TitleCommandTest, TheWidestPictureFillsTheLoadersRowBuffer) {
  ASSERT_EQ(Build(RgbaPicture(640, 1, kBlack)), 0) << Err();
  std::vector<std::uint8_t> bytes = ReadBytes(Output());
  // The header takes 1 + 32 + 5 + 2 + 2 = 42 bytes, and the single row 6 + 4 * 80 = 326.
  ASSERT_EQ(bytes.size(), 42u + 326u);
  // The row size is stored low byte first: 70 + 1 * 256 = 326.
  EXPECT_EQ(bytes[38] | bytes[39] << 8, 326);
}

TEST_F(TitleCommandTest, HelpAndWrongArguments) {
  EXPECT_EQ(Run("title --help"), 0);
  EXPECT_NE(Out().find("usage: logbook-tool title"), std::string::npos);
  // A missing argument gives status 2, while an input that cannot be found gives 1.
  EXPECT_EQ(Run("title only-one.png"), 2);
  EXPECT_EQ(Run("title " + (dir_ / "missing.png").string() + " " + Output().string()), 1);
  EXPECT_FALSE(fs::exists(Output()));
}

TEST(TitlePicture, TheBuiltTitleFileHasTheSizeTheProgramChecks) {
  fs::path built = fs::path(LOGBOOK_BUILD_DATA_DIR) / "TITLE6.FIG";
  // Stops here if the file is missing, since file_size would throw.
  ASSERT_TRUE(fs::exists(built));
  EXPECT_EQ(fs::file_size(built), 13950u);
}

}  // namespace
