// logbook-tool print: a day's printout without a window.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/charset.h"
#include "monthlog/month_file.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool's print command on a small month made by hand and checks the bytes that come out.
// SetUp writes JAN1995.DTA into the scratch folder before each test; the tests then use the base
// fixture's Run for the exit status and Bytes for the result. Printer output is compared band by
// band between two days, PDF and PNG only by size and first bytes, and refused calls by their
// status.
class PrintCommandTest : public testing_support::ToolFolderTest {
 protected:
  void SetUp() override {
    // JAN1995: day 7 has two entries, day 8 none.
    std::vector<std::uint8_t> month(31 * monthlog::kDayRecordBytes, 0);
    // Day and slot count from 1, so both are lowered by one: day 7, slot 10 starts 6 day records
    // and 9 slot entries into the month. The first byte there is the length of the encoded text,
    // not of the UTF-8, and the text follows it.
    auto set = [&](int day, int slot, std::string_view utf8) {
      std::vector<std::uint8_t> code(utf8.size());
      code.resize(gfx::EncodeUtf8(utf8, code).length);
      std::size_t at = (day - 1) * monthlog::kDayRecordBytes + (slot - 1) * sizeof(monthlog::SlotEntry);
      month[at] = static_cast<std::uint8_t>(code.size());
      std::copy(code.begin(), code.end(), month.begin() + static_cast<std::ptrdiff_t>(at + 1));
    };
    set(7, 1, "ตื่นนอน ดื่มน้ำ");
    set(7, 10, "night shift");
    // The unnamed stream closes at the end of this statement, so the month is written out before a
    // test starts the tool.
    std::ofstream(dir_ / "JAN1995.DTA", std::ios::binary)
        .write(reinterpret_cast<const char*>(month.data()), static_cast<std::streamsize>(month.size()));
  }
};

TEST_F(PrintCommandTest, PrintsTheDayAsTheProgramsHardCopy) {
  ASSERT_EQ(Run("print JAN1995.DTA 7 --out day7.prn"), 0);
  // Without --out the printout goes to standard output; this redirection comes after the fixture's
  // own and replaces it.
  ASSERT_EQ(Run("print JAN1995.DTA 8 >day8.prn"), 0);
  const std::vector<std::uint8_t> day7 = Bytes("day7.prn"), day8 = Bytes("day8.prn");
  // Line spacing and margin, 41 bands of 640 columns, reverse feed, the final advance.
  ASSERT_EQ(day7.size(), 6u + 41u * 645u + 3u + 3u);
  EXPECT_EQ(std::vector<std::uint8_t>(day7.begin(), day7.begin() + 10),
            (std::vector<std::uint8_t>{27, '3', 24, 27, 'l', 16, 27, 'L', 128, 2}));
  EXPECT_EQ(std::vector<std::uint8_t>(day7.end() - 6, day7.end()),
            (std::vector<std::uint8_t>{27, 'j', 46, 27, 'J', 70}));
  ASSERT_EQ(day8.size(), day7.size());
  // The bands differ where the header's day number and the two entries are, and only there.
  std::vector<int> differing;
  for (int band = 0; band < 41; ++band) {
    // Band 4, for example, starts at 6 + 4 * 645 = 2586.
    const std::size_t at = 6 + static_cast<std::size_t>(band) * 645;
    if (!std::equal(day7.begin() + at, day7.begin() + at + 645, day8.begin() + at)) differing.push_back(band);
  }
  auto differs = [&](int first, int last) {
    return std::any_of(differing.begin(), differing.end(), [&](int b) { return b >= first && b <= last; });
  };
  EXPECT_TRUE(differs(0, 3));    // "7" against "8" in the header
  EXPECT_TRUE(differs(4, 8));    // slot 1
  EXPECT_TRUE(differs(35, 39));  // slot 10
  // The checks above ask for one differing band in each range; this loop rejects a difference
  // anywhere else, such as in band 20.
  for (int band : differing) {
    SCOPED_TRACE(band);
    const bool header = band <= 3, slot1 = band >= 4 && band <= 8, slot10 = band >= 35 && band <= 39;
    EXPECT_TRUE(header || slot1 || slot10);
  }
}

TEST_F(PrintCommandTest, RendersPdfAndPng) {
  ASSERT_EQ(Run("print JAN1995.DTA 7 --out day.pdf"), 0);
  ASSERT_EQ(Run("print JAN1995.DTA 7 --out day.png"), 0);
  const std::vector<std::uint8_t> pdf = Bytes("day.pdf"), png = Bytes("day.png");
  ASSERT_GT(pdf.size(), 4u);
  EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 4), "%PDF");
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(std::vector<std::uint8_t>(png.begin(), png.begin() + 4), (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
}

// Status 2 answers a day out of range or an unsupported suffix, 1 a month that does not exist.
TEST_F(PrintCommandTest, RefusesWhatItCannotPrint) {
  EXPECT_EQ(Run("print --help >/dev/null"), 0);
  EXPECT_EQ(Run("print JAN1995.DTA 32 --out x.pdf"), 2);
  EXPECT_EQ(Run("print JAN1995.DTA 7 --out x.txt"), 2);
  EXPECT_EQ(Run("print NOPE1995.DTA 7 --out x.pdf"), 1);
  EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
}

}  // namespace
