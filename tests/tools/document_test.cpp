// logbook-tool print without a day (an A4 PDF in real type) and export --format html,
// read back as a person's PDF reader and browser read them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/charset.h"
#include "monthlog/month_file.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;

// Entries that shape with marks above and below, a line that wraps, and Latin text
// that HTML must not take for markup.
constexpr std::string_view kMorning = "ตื่นนอน ดื่มน้ำ ออกกำลังกาย";
constexpr std::string_view kMarks = "ผู้ใหญ่ ปู่ย่าตายาย ก๋วยเตี๋ยว ที่นี่ เดี๋ยวนี้";
constexpr std::string_view kLong =
    "ประชุมเช้า เรื่องงบประมาณปีหน้า และแผนงานของฝ่ายบัญชี ต้องเตรียมเอกสารให้ครบก่อนวันศุกร์ มิฉะนั้นจะไม่ทันกำหนด";
constexpr std::string_view kMarkup = "night shift <script>alert(1)</script> & \"tea\"";

class DocumentTest : public testing_support::ToolFolderTest {
 protected:
  // A month file of `days` empty days with the given entries: {day, slot} -> UTF-8.
  void Month(const std::string& name, int days, const std::map<std::pair<int, int>, std::string_view>& entries) {
    std::vector<std::uint8_t> month(static_cast<std::size_t>(days) * monthlog::kDayRecordBytes, 0);
    for (const auto& [where, utf8] : entries) {
      std::vector<std::uint8_t> code(utf8.size());
      const gfx::Utf8Encoding encoding = gfx::EncodeUtf8(utf8, code);
      ASSERT_FALSE(encoding.failedAt) << utf8;
      ASSERT_LE(encoding.length, 130u) << utf8;
      const std::size_t at = static_cast<std::size_t>(where.first - 1) * monthlog::kDayRecordBytes +
                             static_cast<std::size_t>(where.second - 1) * sizeof(monthlog::SlotEntry);
      month[at] = static_cast<std::uint8_t>(encoding.length);
      std::copy_n(code.begin(), encoding.length, month.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(month.data()), static_cast<std::streamsize>(month.size()));
  }

  // The PDF's text layer in the order it was written.
  std::string PdfText(const std::string& pdf) {
    EXPECT_EQ(Shell("pdftotext -raw " + pdf + " .text"), 0) << "pdftotext (poppler-utils) is needed";
    return Read(".text");
  }
};

std::string WithoutSpace(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\f') out += c;
  return out;
}

// Each needle is found after the one before it. Line breaks fall between Thai words
// without a space, so spacing is not compared.
void ExpectInOrder(const std::string& haystack, const std::vector<std::string_view>& needles) {
  const std::string text = WithoutSpace(haystack);
  std::size_t at = 0;
  for (std::string_view needle : needles) {
    const std::size_t found = text.find(WithoutSpace(needle), at);
    ASSERT_NE(found, std::string::npos) << "not found after what came before: " << needle << "\nin:\n" << haystack;
    at = found + 1;
  }
}

TEST_F(DocumentTest, PdfTextLayerHoldsTheEntriesInOrder) {
  Month("JAN2026.DTA", 31,
        {{{1, 1}, kMorning}, {{1, 10}, kMarkup}, {{5, 2}, kLong}, {{5, 4}, kMarks}, {{31, 9}, "สิ้นเดือน"}});
  ASSERT_EQ(Run("print JAN2026.DTA --out jan.pdf"), 0) << Read(".stderr");
  ASSERT_EQ(Read("jan.pdf").substr(0, 5), "%PDF-");
  const std::string text = PdfText("jan.pdf");
  ExpectInOrder(text, {"บันทึกประจำวัน มกราคม พ.ศ. 2569", "วันพฤหัสบดีที่ 1 มกราคม พ.ศ. 2569", "06.00–07.59", kMorning,
                       "24.00–05.59", kMarkup, "วันจันทร์ที่ 5 มกราคม พ.ศ. 2569", "08.00–09.59", kLong, kMarks,
                       "วันเสาร์ที่ 31 มกราคม พ.ศ. 2569", "22.00–23.59", "สิ้นเดือน"});
  // Days without entries are left out.
  EXPECT_EQ(text.find("2 มกราคม"), std::string::npos);
  // Read for words, not in drawing order, the marks still stay inside their words.
  ASSERT_EQ(Shell("pdftotext jan.pdf .words"), 0);
  EXPECT_NE(Read(".words").find(kMarks), std::string::npos) << Read(".words");

  // Every day of the month, several to a page, each page numbered.
  ASSERT_EQ(Run("print JAN2026.DTA --all-days --out all.pdf"), 0) << Read(".stderr");
  const std::string all = PdfText("all.pdf");
  std::vector<std::string> headings;
  for (int day = 1; day <= 31; ++day) headings.push_back("ที่ " + std::to_string(day) + " มกราคม พ.ศ. 2569");
  ExpectInOrder(all, std::vector<std::string_view>(headings.begin(), headings.end()));
  const std::size_t pages = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\f'));
  EXPECT_GE(pages, 5u);   // ten slots a day do not fit 31 days on a few pages
  EXPECT_LE(pages, 16u);  // and a day does not take a page of its own
  std::vector<std::string> footers;
  for (std::size_t page = 1; page <= pages; ++page)
    footers.push_back("หน้า " + std::to_string(page) + " จาก " + std::to_string(pages));
  ExpectInOrder(all, std::vector<std::string_view>(footers.begin(), footers.end()));
}

TEST_F(DocumentTest, FullDaysGoOnOverThePageBreakWithNothingLostOrTwice) {
  // Every slot of four days holds two lines: more than half a page a day.
  std::vector<std::string> texts;
  std::map<std::pair<int, int>, std::string_view> entries;
  for (int day = 1; day <= 4; ++day)
    for (int slot = 1; slot <= 10; ++slot)
      texts.push_back("ประชุมทีมเรื่องแผนงานปีหน้า ผู้ใหญ่บ้านมาด้วย ก๋วยเตี๋ยวเที่ยง วันที่" + std::to_string(day) + "ช่อง" +
                      std::to_string(slot) + "จบ");
  for (int i = 0; i < 40; ++i) entries[{i / 10 + 1, i % 10 + 1}] = texts[static_cast<std::size_t>(i)];
  Month("JAN2026.DTA", 31, entries);
  ASSERT_EQ(Run("print JAN2026.DTA --out full.pdf"), 0) << Read(".stderr");
  const std::string text = WithoutSpace(PdfText("full.pdf"));
  ExpectInOrder(text, std::vector<std::string_view>(texts.begin(), texts.end()));
  for (const std::string& entry : texts) {
    const std::string needle = WithoutSpace(entry);
    const std::size_t first = text.find(needle);
    EXPECT_EQ(text.find(needle, first + 1), std::string::npos) << entry;
  }
  // A day that goes on is headed again, marked as continued.
  EXPECT_NE(text.find("พ.ศ.2569(ต่อ)"), std::string::npos) << text;
}

TEST_F(DocumentTest, RangeTakesTheDaysOfTheMonthsBesideTheFile) {
  Month("DEC2025.DTA", 31, {{{31, 1}, "ธันวาคม ไม่อยู่ในช่วง"}});
  Month("JAN2026.DTA", 31, {{{10, 1}, "ก่อนช่วง"}, {{15, 3}, "วันแรกของช่วง"}, {{20, 1}, "ในเดือนมกราคม"}});
  Month("feb2026.dta", 28, {{{14, 6}, "ซื้อดอกไม้"}});
  Month("MAR2026.DTA", 31, {{{1, 1}, "ต้นเดือนมีนาคม"}, {{2, 10}, "วันสุดท้ายของช่วง"}, {{3, 1}, "หลังช่วง"}});
  Month("APR2026.DTA", 30, {{{1, 1}, "เมษายน ไม่อยู่ในช่วง"}});
  fs::create_directories(dir_ / "other");
  const std::vector<std::string_view> inRange = {"บันทึกประจำวัน มกราคม – มีนาคม พ.ศ. 2569",
                                                 "วันพฤหัสบดีที่ 15 มกราคม",
                                                 "วันแรกของช่วง",
                                                 "ในเดือนมกราคม",
                                                 "วันเสาร์ที่ 14 กุมภาพันธ์",
                                                 "ซื้อดอกไม้",
                                                 "ต้นเดือนมีนาคม",
                                                 "วันจันทร์ที่ 2 มีนาคม",
                                                 "วันสุดท้ายของช่วง"};
  const std::vector<std::string_view> outside = {"ไม่อยู่ในช่วง", "ก่อนช่วง", "หลังช่วง"};
  struct Case {
    const char* name;
    std::string args;
  };
  for (const Case& c : {Case{"a file, the months beside it", "MAR2026.DTA"}, Case{"a folder", "."},
                        Case{"a file by a path", "other/../JAN2026.DTA"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Run("print " + c.args + " --from 2026-01-15 --to 2026-03-02 --out q1.pdf"), 0) << Read(".stderr");
    const std::string text = PdfText("q1.pdf");
    ExpectInOrder(text, inRange);
    for (std::string_view absent : outside) EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST_F(DocumentTest, HtmlIsOnePageOfTheSameDays) {
  Month("JAN2026.DTA", 31, {{{1, 1}, kMorning}, {{1, 10}, kMarkup}, {{5, 2}, kLong}});
  Month("FEB2024.DTA", 29, {{{29, 5}, "วันอธิกสุรทิน"}});
  Month("JAN2000.DTA", 31, {{{1, 1}, "ปีใหม่"}});
  ASSERT_EQ(Run("export JAN2026.DTA FEB2024.DTA JAN2000.DTA --format html >out.html"), 0) << Read(".stderr");
  const std::string html = Read("out.html");
  EXPECT_EQ(html.substr(0, 15), "<!DOCTYPE html>");
  // Calendar order whatever the order given; weekday and Buddhist-era date per day.
  ExpectInOrder(html,
                {"<meta charset=\"utf-8\">", "@media print", "<h1>บันทึกประจำวัน มกราคม พ.ศ. 2543 – มกราคม พ.ศ. 2569</h1>",
                 "<h2><time datetime=\"2000-01-01\">วันเสาร์ที่ 1 มกราคม พ.ศ. 2543</time></h2>", "ปีใหม่",
                 "<h2><time datetime=\"2024-02-29\">วันพฤหัสบดีที่ 29 กุมภาพันธ์ พ.ศ. 2567</time></h2>",
                 "<th scope=\"row\">14.00–15.59</th><td>วันอธิกสุรทิน</td>",
                 "<h2><time datetime=\"2026-01-01\">วันพฤหัสบดีที่ 1 มกราคม พ.ศ. 2569</time></h2>",
                 "<th scope=\"row\">06.00–07.59</th><td>ตื่นนอน ดื่มน้ำ ออกกำลังกาย</td>",
                 "<th scope=\"row\">24.00–05.59</th><td>night shift &lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                 "&quot;tea&quot;</td>",
                 "วันจันทร์ที่ 5 มกราคม พ.ศ. 2569", kLong, "</html>"});
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  // Nothing is fetched from outside the file.
  for (std::string_view outside : {"src=", "href=", "url(", "@import", "http"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  EXPECT_EQ(html.find("วันศุกร์ที่ 2 มกราคม พ.ศ. 2569"), std::string::npos);
  ASSERT_EQ(Run("export JAN2026.DTA --format html --all-days >all.html"), 0);
  const std::string all = Read("all.html");
  EXPECT_NE(all.find("วันศุกร์ที่ 2 มกราคม พ.ศ. 2569"), std::string::npos);
  std::size_t headings = 0;
  for (std::size_t at = all.find("<h2>"); at != std::string::npos; at = all.find("<h2>", at + 1)) ++headings;
  EXPECT_EQ(headings, 31u);
}

TEST_F(DocumentTest, DamageIsToldAndTheRestIsPrinted) {
  Month("JAN2026.DTA", 31, {{{1, 1}, kMorning}, {{2, 3}, "ก"}});
  {
    std::fstream file(dir_ / "JAN2026.DTA", std::ios::in | std::ios::out | std::ios::binary);
    // Day 2 slot 3: a length byte past the capacity and codes without a character;
    // then half a record where day 31 begins (a file longer than the longest month is
    // no month file at all).
    const std::size_t at = monthlog::kDayRecordBytes + 2 * sizeof(monthlog::SlotEntry);
    file.seekp(static_cast<std::streamoff>(at));
    const char bad[] = {static_cast<char>(200), 'A', 0, 7, static_cast<char>(240), 'B'};
    file.write(bad, sizeof bad);
    file.seekp(30 * monthlog::kDayRecordBytes);
    file.write(std::string(600, 'x').data(), 600);
  }
  fs::resize_file(dir_ / "JAN2026.DTA", 30 * monthlog::kDayRecordBytes + 600);
  for (const std::string& command :
       {std::string("print JAN2026.DTA --out d.pdf"), std::string("export JAN2026.DTA --format html >d.html")}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Run(command), 1);
    const std::string err = Read(".stderr");
    EXPECT_NE(err.find("not a whole day record"), std::string::npos) << err;
    EXPECT_NE(err.find("day 2, 10.00-11.59: codes with no character, written as U+FFFD: 0, 7, 240"), std::string::npos)
        << err;
  }
  ExpectInOrder(PdfText("d.pdf"), {kMorning, "วันศุกร์ที่ 2 มกราคม พ.ศ. 2569", "10.00–11.59", "A\uFFFD\uFFFD\uFFFDB"});
  ExpectInOrder(Read("d.html"), {kMorning, "<td>A\uFFFD\uFFFD\uFFFDB"});
}

TEST_F(DocumentTest, RefusesWhatItCannotMakeAndWritesNothing) {
  Month("JAN2026.DTA", 31, {{{1, 1}, kMorning}});
  struct Case {
    const char* name;
    std::string args;
    int status;
  };
  for (const Case& c : {
           Case{"a picture is not a document", "print JAN2026.DTA --out x.png", 2},
           Case{"a date the calendar lacks", "print JAN2026.DTA --from 2026-02-30 --out x.pdf", 2},
           Case{"a date in another form", "print JAN2026.DTA --from 1/2/2026 --out x.pdf", 2},
           Case{"the end before the start", "print JAN2026.DTA --from 2026-03-01 --to 2026-01-01 --out x.pdf", 2},
           Case{"a range with one day", "print JAN2026.DTA 5 --from 2026-01-01 --out x.pdf", 2},
           Case{"--all-days with one day", "print JAN2026.DTA 5 --all-days --out x.pdf", 2},
           Case{"no month file in the range", "print JAN2026.DTA --from 2027-01-01 --out x.pdf", 1},
           Case{"a name that is no month's", "print NOTES.TXT --out x.pdf", 1},
           Case{"a missing file", "print MAR2026.DTA --out x.pdf", 1},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.args), c.status) << Read(".stderr");
    EXPECT_FALSE(Read(".stderr").empty());
    EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
  }
}

}  // namespace
