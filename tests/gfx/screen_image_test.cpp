// The screen-image loader: header checks, row placement, the safe limits, the ways it
// ends the program, and the title picture drawn from the built file.
#include "gfx/screen_image.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gfx/graph/graph.h"
#include "platform/dos_test_support.h"
#include "platform/errors.h"
#include "support/test_machine.h"

namespace gfx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Exactly 32 characters, the number that FigFile writes in the length byte by default; the doubled
// blanks and the one at the end count.
const std::string kHeader = "ORU_*.FIG  save screen for  ORU ";

// Low byte first. A negative row offset arrives as its 16-bit pattern, so -300 is 0xFED4 and is
// written as D4 FE.
void PutWord(Bytes& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A row record as the graphics library itself makes one: the colours drawn on a
// scratch row, then GetImage of it.
Bytes RowRecord(const std::vector<int>& colours) {
  // The row is drawn at the top left of the current page and the viewport is cleared afterwards,
  // so records must be made before anything a test wants to keep on the screen. Seventeen colours
  // take 3 bytes in each of 4 planes, which with the 6 other bytes makes an 18-byte record.
  const int width = static_cast<int>(colours.size());
  for (int x = 0; x < width; ++x) graph::PutPixel(x, 0, colours[x]);
  Bytes record(graph::ImageSize(0, 0, width - 1, 0));
  graph::GetImage(0, 0, width - 1, 0, record);
  graph::ClearViewPort();
  return record;
}

// Builds the bytes of a picture file from parts that can be set to disagree with one another. The
// length byte, record size and last row are written as given and never checked against the text or
// the records, which is how the tests produce bad headers and short files. With a 32-character
// text the records start at byte 42: 1 + 32 + 5 + 2 + 2.
struct FigFile {
  int headerLength = 32;
  std::string text = kHeader;
  std::array<std::uint8_t, 5> reserved{};
  unsigned recordSize = 0;  // 0: the size of the first record
  int lastRow = 0;
  std::vector<Bytes> records;

  std::string Contents() const {
    Bytes out{static_cast<std::uint8_t>(headerLength)};
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), reserved.begin(), reserved.end());
    // With recordSize left at 0 there must be at least one record, since at(0) throws on an empty
    // list.
    PutWord(out, recordSize != 0 ? recordSize : static_cast<unsigned>(records.at(0).size()));
    PutWord(out, static_cast<std::uint16_t>(lastRow));
    for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
    // Built from a pair of iterators, so zero bytes in the data do not end the string.
    return std::string(out.begin(), out.end());
  }
};

class ScreenImageTest : public dos_test::InTempDirectory {
 protected:
  void SetUp() override {
    // The base class has its own SetUp, which this override would otherwise hide. The machine is a
    // member, so it already exists when InitGraph runs.
    InTempDirectory::SetUp();
    graph::InitGraph(graph::kVga, graph::kVgaMed);
  }
  // Colours of row y from x over n pixels.
  static std::vector<int> Row(int x, int y, int n) {
    std::vector<int> row;
    for (int i = 0; i < n; ++i) row.push_back(graph::GetPixel(x + i, y));
    return row;
  }
  // Counts pixels that are not colour 0, so a row counts in full only if none of its colours is 0.
  static int CountDrawn() {
    int n = 0;
    for (int y = 0; y <= graph::GetMaxY(); ++y)
      for (int x = 0; x <= graph::GetMaxX(); ++x) n += graph::GetPixel(x, y) != 0;
    return n;
  }

  testing_support::TestMachine machine_;
};

// Seventeen pixels, one more than two whole bytes, so each plane row ends in a byte with a single
// used bit. No colour is 0, so a drawn row adds exactly 17 to CountDrawn.
const std::vector<int> kColours = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 9, 6};

TEST_F(ScreenImageTest, RowsGoOneBelowTheOtherFromTheGivenPoint) {
  const std::vector<int> reversed(kColours.rbegin(), kColours.rend());
  std::vector<int> sparse(17, 0);
  // Columns 0, 8 and 16 are the leftmost pixels of the three bytes in a plane row; a slip in bit
  // or byte order would move them.
  sparse[0] = sparse[8] = sparse[16] = 15;
  FigFile fig;
  fig.lastRow = 2;
  fig.records = {RowRecord(kColours), RowRecord(reversed), RowRecord(sparse)};
  MakeFile("PIC.FIG", fig.Contents());
  LoadScreenImage(30, 40, "PIC.FIG");
  EXPECT_EQ(Row(30, 40, 17), kColours);
  EXPECT_EQ(Row(30, 41, 17), reversed);
  EXPECT_EQ(Row(30, 42, 17), sparse);
  // The total shows that nothing was drawn outside the three rows compared above.
  EXPECT_EQ(CountDrawn(), 17 + 17 + 3);
}

TEST_F(ScreenImageTest, RowCountFollowsTheLastRowOffset) {
  // The header holds the offset of the last row, not a count: 0 means one row, and a negative
  // value means none.
  struct Case {
    const char* name;
    int lastRow;
    int records;
    int drawnRows;
  } cases[] = {
      {"L = 0 is one row", 0, 1, 1},
      {"L = -1 is none", -1, 0, 0},
      {"L = -300 is none, even with rows there", -300, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    graph::ClearViewPort();
    FigFile fig;
    // Given outright because the -1 case has no record to take the size from. It is the 18 bytes
    // of a 17-pixel row: 6 + 4 planes * 3 bytes.
    fig.recordSize = 6 + 4 * 3;
    fig.lastRow = c.lastRow;
    for (int i = 0; i < c.records; ++i) fig.records.push_back(RowRecord(kColours));
    MakeFile("PIC.FIG", fig.Contents());
    LoadScreenImage(100, 200, "PIC.FIG");
    EXPECT_EQ(CountDrawn(), 17 * c.drawnRows);
    if (c.drawnRows == 1) {
      EXPECT_EQ(Row(100, 200, 17), kColours);
    }
  }
}

TEST_F(ScreenImageTest, OnlyTheExactHeaderIsAccepted) {
  std::string lower = kHeader;
  lower[0] = 'o';
  struct Case {
    const char* name;
    int headerLength;
    std::string text;
    bool drawn;
  } cases[] = {
      {"the exact header", 32, kHeader, true},
      {"length byte 31", 31, kHeader, false},
      {"length byte 33", 33, kHeader, false},
      {"length byte 255", 255, kHeader, false},
      {"one letter in lower case", 32, lower, false},
      {"one blank too few", 32, "ORU_*.FIG save screen for  ORU  ", false},
  };
  // A refused header makes the loader return without drawing or throwing. The text with a blank
  // too few between words has one more at its end, so it is still 32 characters long and only
  // comparing the text can reject it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    graph::ClearViewPort();
    FigFile fig;
    fig.headerLength = c.headerLength;
    fig.text = c.text;
    fig.records = {RowRecord(kColours)};
    MakeFile("PIC.FIG", fig.Contents());
    LoadScreenImage(0, 0, "PIC.FIG");
    EXPECT_EQ(CountDrawn(), c.drawn ? 17 : 0);
  }
}

TEST_F(ScreenImageTest, ReservedBytesMayHoldAnything) {
  FigFile fig;
  fig.reserved = {0xFF, 0x80, 0x01, 0xFE, 0x7F};
  fig.records = {RowRecord(kColours)};
  MakeFile("PIC.FIG", fig.Contents());
  LoadScreenImage(0, 0, "PIC.FIG");
  EXPECT_EQ(Row(0, 0, 17), kColours);
}

TEST_F(ScreenImageTest, RecordsLongerThanAScreenRowAreRefused) {
  std::vector<int> fullRow(640, 14);
  FigFile widest;
  widest.records = {RowRecord(fullRow)};
  // A full row of 640 pixels takes 80 bytes in each of 4 planes, 326 with the other 6, and this is
  // the longest record accepted.
  ASSERT_EQ(widest.records[0].size(), kScreenImageRowBytes);
  MakeFile("WIDE.FIG", widest.Contents());
  LoadScreenImage(0, 0, "WIDE.FIG");
  EXPECT_EQ(CountDrawn(), 640);

  graph::ClearViewPort();
  FigFile tooLong = widest;
  tooLong.recordSize = kScreenImageRowBytes + 1;
  // The record grows along with the size in the header, so the file is complete and its length is
  // the only reason to refuse it.
  tooLong.records[0].push_back(0);
  MakeFile("LONG.FIG", tooLong.Contents());
  LoadScreenImage(0, 0, "LONG.FIG");
  EXPECT_EQ(CountDrawn(), 0);
}

TEST_F(ScreenImageTest, RowsBelowTheScreenAreClipped) {
  FigFile fig;
  fig.lastRow = 9;
  for (int i = 0; i < 10; ++i) fig.records.push_back(RowRecord(kColours));
  MakeFile("PIC.FIG", fig.Contents());
  LoadScreenImage(630, 345, "PIC.FIG");
  // Columns 630 to 639 and rows 345 to 349 are on the screen, so 10 of the 17 pixels in 5 of the
  // 10 rows remain.
  EXPECT_EQ(CountDrawn(), 10 * 5);
  EXPECT_EQ(Row(630, 349, 10), std::vector<int>(kColours.begin(), kColours.begin() + 10));
}

TEST_F(ScreenImageTest, AFileShorterThanItsHeaderSaysEndsWithError100) {
  FigFile fig;
  // Promises three rows while only two records follow, so the read of the third fails.
  fig.lastRow = 2;
  fig.records = {RowRecord(kColours), RowRecord(kColours)};
  MakeFile("PIC.FIG", fig.Contents());
  try {
    LoadScreenImage(0, 0, "PIC.FIG");
    FAIL() << "no run-time error";
  } catch (const platform::RunTimeError& error) {
    EXPECT_EQ(error.code(), 100);
  }
  EXPECT_EQ(CountDrawn(), 2 * 17);  // the complete rows before the end are shown

  // Twenty bytes end inside the header text, before any record could be read.
  MakeFile("HEAD.FIG", fig.Contents().substr(0, 20));
  try {
    LoadScreenImage(0, 0, "HEAD.FIG");
    FAIL() << "no run-time error";
  } catch (const platform::RunTimeError& error) {
    EXPECT_EQ(error.code(), 100);
  }
}

TEST_F(ScreenImageTest, AMissingFileClosesGraphicsAndEndsQuietly) {
  // Keeps the exception past its handler, so that the captured output is collected first and the
  // checks run whether or not the exit came.
  std::optional<platform::ProgramExit> ended;
  ::testing::internal::CaptureStdout();
  try {
    LoadScreenImage(0, 0, "NOSUCH.FIG");
  } catch (const platform::ProgramExit& exit) {
    ended = exit;
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nfile NOSUCH.FIG not found\n\n");
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->exit_code(), 0);
  EXPECT_STREQ(ended->what(), "");
  EXPECT_FALSE(graph::GraphicsOn());
}

// The title picture's pixels as EGA colour indices, read from its PNG.
std::vector<int> TitlePixels(int& width, int& height) {
  // libpng's simplified reader wants a zeroed structure with its version set before the file is
  // opened. Opening fills in the width and height, and the format must be chosen before
  // PNG_IMAGE_SIZE, which depends on it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::string path = std::string(LOGBOOK_SOURCE_DIR) + "/assets/title.png";
  EXPECT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  std::vector<int> colours;
  // Three bytes make one pixel. A colour that is not in the palette becomes -1, which is no
  // palette index, so it shows up as a mismatch in the comparison.
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    platform::Rgb pixel{rgb[i], rgb[i + 1], rgb[i + 2]};
    auto found = std::find(platform::kEgaPalette.begin(), platform::kEgaPalette.end(), pixel);
    colours.push_back(found == platform::kEgaPalette.end() ? -1
                                                           : static_cast<int>(found - platform::kEgaPalette.begin()));
  }
  return colours;
}

TEST(TitlePicture, TheBuiltFileDrawsThePictureFromTheDataDirectory) {
  platform::Config config;
  // Set before the machine is built, because the configuration is handed to its constructor. This
  // test uses no fixture for that reason, and the scope makes its own machine the current one for
  // the graphics calls.
  config.dataDir = LOGBOOK_BUILD_DATA_DIR;
  platform::Machine machine(std::make_unique<testing_support::QuietBackend>(), config);
  platform::MachineScope scope(machine);
  graph::InitGraph(graph::kVga, graph::kVgaMed);

  LoadScreenImage(208, 120, "TITLE6.FIG");

  int width = 0, height = 0;
  std::vector<int> expected = TitlePixels(width, height);
  ASSERT_EQ(width, 216);
  ASSERT_EQ(height, 122);
  // Mismatches are counted and checked once, since a check per pixel could report 26352 failures
  // for one misplaced picture.
  int mismatches = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      mismatches += graph::GetPixel(208 + x, 120 + y) != expected[static_cast<std::size_t>(y) * width + x];
  EXPECT_EQ(mismatches, 0);
  // These three points lie just outside the picture: left of its first column, right of its last
  // one (208 + 216 = 424) and below its last row (120 + 122 = 242).
  EXPECT_EQ(graph::GetPixel(207, 120), 0);
  EXPECT_EQ(graph::GetPixel(424, 241), 0);
  EXPECT_EQ(graph::GetPixel(208, 242), 0);
}

}  // namespace
}  // namespace gfx
