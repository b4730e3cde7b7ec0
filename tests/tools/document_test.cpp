// logbook-tool print without a day (an A4 PDF in real type) and export --format html,
// read back as a person's PDF reader and browser read them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <png.h>

#include "gfx/charset.h"
#include "monthlog/month_file.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;

// Entries that shape with marks above and below, a line that wraps, and Latin text
// that HTML must not take for markup.
constexpr std::string_view kMorning = "ตื่นนอน ดื่มน้ำ ออกกำลังกาย";
// Several marks can sit on one consonant here. The first test looks for this text twice, once with
// spacing ignored and once exactly as written.
constexpr std::string_view kMarks = "ผู้ใหญ่ ปู่ย่าตายาย ก๋วยเตี๋ยว ที่นี่ เดี๋ยวนี้";
constexpr std::string_view kLong =
    "ประชุมเช้า เรื่องงบประมาณปีหน้า และแผนงานของฝ่ายบัญชี ต้องเตรียมเอกสารให้ครบก่อนวันศุกร์ มิฉะนั้นจะไม่ทันกำหนด";
// Holds the four characters <, >, & and \", which the HTML must escape and the PDF must show
// unchanged.
constexpr std::string_view kMarkup = "night shift <script>alert(1)</script> & \"tea\"";

class DocumentTest : public testing_support::ToolFolderTest {
 protected:
  // A month file of `days` empty days with the given entries: {day, slot} -> UTF-8.
  void Month(const std::string& name, int days, const std::map<std::pair<int, int>, std::string_view>& entries) {
    // All zero bytes make a month of empty slots, since a length byte of 0 means no text.
    std::vector<std::uint8_t> month(static_cast<std::size_t>(days) * monthlog::kDayRecordBytes, 0);
    for (const auto& [where, utf8] : entries) {
      // The UTF-8 size is ample room: Thai letters take three bytes each there, while the encoded
      // entry is held to 130 codes.
      std::vector<std::uint8_t> code(utf8.size());
      const gfx::Utf8Encoding encoding = gfx::EncodeUtf8(utf8, code);
      // A failed assertion leaves just this helper, before the file is written; the test itself
      // runs on and has no such month to read.
      ASSERT_FALSE(encoding.failedAt) << utf8;
      ASSERT_LE(encoding.length, 130u) << utf8;
      // Days and slots count from 1 and offsets from 0. Entry {5, 2} therefore starts after 4 day
      // records and 1 slot; its length byte comes first and the codes follow.
      const std::size_t at = static_cast<std::size_t>(where.first - 1) * monthlog::kDayRecordBytes +
                             static_cast<std::size_t>(where.second - 1) * sizeof(monthlog::SlotEntry);
      month[at] = static_cast<std::uint8_t>(encoding.length);
      std::copy_n(code.begin(), encoding.length, month.begin() + static_cast<std::ptrdiff_t>(at + 1));
    }
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // tool is started.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(month.data()), static_cast<std::streamsize>(month.size()));
  }

  // The PDF's text layer in the order it was written.
  std::string PdfText(const std::string& pdf) {
    EXPECT_EQ(Shell("pdftotext -raw " + pdf + " .text"), 0) << "pdftotext (poppler-utils) is needed";
    return Read(".text");
  }
};

// Works on single bytes, which does not harm Thai text: every byte of a multi-byte UTF-8 character
// is above 127 and can't be taken for a space, newline or form feed.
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
    // The next search starts one byte after the start of this match, so a needle given twice has
    // to occur twice, while neighbouring needles may overlap.
    at = found + 1;
  }
}

TEST_F(DocumentTest, PdfTextLayerHoldsTheEntriesInOrder) {
  Month("JAN2026.DTA", 31,
        {{{1, 1}, kMorning}, {{1, 10}, kMarkup}, {{5, 2}, kLong}, {{5, 4}, kMarks}, {{31, 9}, "สิ้นเดือน"}});
  ASSERT_EQ(Run("print JAN2026.DTA --out jan.pdf"), 0) << Read(".stderr");
  ASSERT_EQ(Read("jan.pdf").substr(0, 5), "%PDF-");
  const std::string text = PdfText("jan.pdf");
  // The cover, the contents, the year at a glance, then the month and its days; the
  // empty slots between the entries of a day are left out.
  ExpectInOrder(text, {"บันทึกประจำวัน",
                       "1 มกราคม พ.ศ. 2569 – 31 มกราคม พ.ศ. 2569",
                       "สารบัญ",
                       "พ.ศ. 2569",
                       "มกราคม",
                       "ปี พ.ศ. 2569",
                       "ธันวาคม",
                       "มกราคม พ.ศ. 2569",
                       "วันพฤหัสบดีที่ 1 มกราคม พ.ศ. 2569",
                       "06.00–07.59",
                       kMorning,
                       "24.00–05.59",
                       kMarkup,
                       "วันจันทร์ที่ 5 มกราคม พ.ศ. 2569",
                       "08.00–09.59",
                       kLong,
                       "12.00–13.59",
                       kMarks,
                       "วันเสาร์ที่ 31 มกราคม พ.ศ. 2569",
                       "22.00–23.59",
                       "สิ้นเดือน"});
  const std::string day1 = text.substr(text.find("วันพฤหัสบดีที่ 1"), text.find("วันจันทร์ที่ 5") - text.find("วันพฤหัสบดีที่ 1"));
  EXPECT_EQ(day1.find("08.00–09.59"), std::string::npos) << day1;
  // Days without entries are left out.
  EXPECT_EQ(text.find("ที่ 2 มกราคม"), std::string::npos);
  // Read for words, not in drawing order, the marks still stay inside their words.
  ASSERT_EQ(Shell("pdftotext jan.pdf .words"), 0);
  EXPECT_NE(Read(".words").find(kMarks), std::string::npos) << Read(".words");

  // Every day and every slot of the month, several days to a page, each page numbered
  // but the cover, the month's name at the head of each page of days.
  ASSERT_EQ(Run("print JAN2026.DTA --all-days --all-slots --out all.pdf"), 0) << Read(".stderr");
  const std::string all = PdfText("all.pdf");
  std::vector<std::string> headings;
  for (int day = 1; day <= 31; ++day) headings.push_back("ที่ " + std::to_string(day) + " มกราคม พ.ศ. 2569");
  ExpectInOrder(all, std::vector<std::string_view>(headings.begin(), headings.end()));
  std::vector<std::string> pages;
  for (std::size_t at = 0, end; (end = all.find('\f', at)) != std::string::npos; at = end + 1)
    pages.push_back(all.substr(at, end - at));
  EXPECT_GE(pages.size(), 3u + 5u);   // ten slots a day do not fit 31 days on a few pages
  EXPECT_LE(pages.size(), 3u + 16u);  // and a day does not take a page of its own
  for (std::size_t page = 1; page < pages.size(); ++page)
    EXPECT_NE(pages[page].find("หน้า " + std::to_string(page + 1) + " จาก " + std::to_string(pages.size())),
              std::string::npos)
        << pages[page];
  for (std::size_t page = 3; page < pages.size(); ++page)
    EXPECT_EQ(pages[page].find("บันทึกประจำวัน มกราคม พ.ศ. 2569"), 0u) << pages[page];
  // Without the empty slots the same days take fewer pages.
  ASSERT_EQ(Run("print JAN2026.DTA --all-days --out days.pdf"), 0) << Read(".stderr");
  const std::string days = PdfText("days.pdf");
  EXPECT_LT(std::count(days.begin(), days.end(), '\f') * 2, std::count(all.begin(), all.end(), '\f')) << days;
  ExpectInOrder(days, {"วันศุกร์ที่ 2 มกราคม พ.ศ. 2569", "ไม่มีบันทึก", "วันเสาร์ที่ 3 มกราคม พ.ศ. 2569"});
}

// Months enough that the days are shaped by several threads: every entry comes back
// once, in calendar order, after the pages that come first.
TEST_F(DocumentTest, EveryEntryOfALongDocumentComesBackInOrder) {
  std::vector<std::string> texts;
  std::vector<std::string_view> expected = {"สารบัญ", "ปี พ.ศ. 2569"};
  const char* names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG"};
  const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31};
  texts.reserve(8 * 31 * 3);
  for (int month = 0; month < 8; ++month) {
    std::map<std::pair<int, int>, std::string_view> entries;
    for (int day = 1; day <= lengths[month]; ++day)
      for (int slot : {2, 5, 9}) {
        texts.push_back("ผู้ใหญ่บ้าน ก๋วยเตี๋ยว เดือน" + std::to_string(month + 1) + " วัน" + std::to_string(day) + " ช่อง" +
                        std::to_string(slot));
        entries[{day, slot}] = texts.back();
      }
    Month(std::string(names[month]) + "2026.DTA", lengths[month], entries);
  }
  expected.insert(expected.end(), texts.begin(), texts.end());
  ASSERT_EQ(Run("print . --out long.pdf"), 0) << Read(".stderr");
  const std::string text = WithoutSpace(PdfText("long.pdf"));
  ExpectInOrder(text, expected);
  for (const std::string& entry : texts) {
    const std::string needle = WithoutSpace(entry);
    EXPECT_EQ(text.find(needle, text.find(needle) + 1), std::string::npos) << entry;
  }
}

// Digits the document writes are Thai when asked; what was typed is left as it was.
TEST_F(DocumentTest, ThaiDigitsInDatesTimesAndPageNumbersOnly) {
  Month("JAN2026.DTA", 31, {{{5, 2}, "bus 42 ตอน 8 โมง"}});
  ASSERT_EQ(Run("print JAN2026.DTA --thai-digits --out th.pdf"), 0) << Read(".stderr");
  const std::string text = PdfText("th.pdf");
  ExpectInOrder(text, {"๕ มกราคม พ.ศ. ๒๕๖๙", "หน้า ๒ จาก ๔", "ปี พ.ศ. ๒๕๖๙", "วันจันทร์ที่ ๕ มกราคม พ.ศ. ๒๕๖๙", "๐๘.๐๐–๐๙.๕๙",
                       "bus 42 ตอน 8 โมง", "หน้า ๔ จาก ๔"});
  ASSERT_EQ(Run("export JAN2026.DTA --format html --thai-digits >th.html"), 0) << Read(".stderr");
  ExpectInOrder(Read("th.html"), {"วันจันทร์ที่ ๕ มกราคม พ.ศ.&nbsp;๒๕๖๙", "๐๘.๐๐–๐๙.๕๙", "bus 42 ตอน 8 โมง"});
}

// The pages of pdftotext's text, from 1.
std::vector<std::string> Pages(const std::string& text) {
  std::vector<std::string> pages{""};
  for (std::size_t at = 0, end; (end = text.find('\f', at)) != std::string::npos; at = end + 1)
    pages.push_back(text.substr(at, end - at));
  return pages;
}

// The first page (after the cover) whose text holds `needle`, or 0.
int PageOf(const std::vector<std::string>& pages, std::string_view needle) {
  for (std::size_t page = 2; page < pages.size(); ++page)
    if (WithoutSpace(pages[page]).find(WithoutSpace(needle)) != std::string::npos) return static_cast<int>(page);
  return 0;
}

TEST_F(DocumentTest, BookmarksAndLinksLeadToTheirPages) {
  Month("DEC2025.DTA", 31, {{{30, 1}, kMorning}, {{31, 10}, "ส่งท้ายปีเก่า"}});
  Month("JAN2026.DTA", 31, {{{1, 1}, "ปีใหม่"}, {{2, 3}, kLong}, {{20, 5}, kMarks}});
  Month("FEB2026.DTA", 28, {});
  Month("MAR2026.DTA", 31, {{{3, 2}, "ต้นเดือนมีนาคม"}});
  ASSERT_EQ(Run("print . --author 'สมชาย ใจดี' --out nav.pdf", {.before = "SOURCE_DATE_EPOCH=1767225600"}), 0)
      << Read(".stderr");
  const std::vector<std::string> pages = Pages(PdfText("nav.pdf"));

  // The bookmarks: years, their months (one without entries too), the months' days,
  // each on the page that shows it.
  ASSERT_EQ(Shell("qpdf --json --json-key=outlines --json-key=qpdf nav.pdf >nav.json"), 0) << "qpdf is needed";
  const nlohmann::json json = nlohmann::json::parse(Read("nav.json"));
  std::vector<std::string> titles;
  std::map<std::string, int> bookmarked;
  std::function<void(const nlohmann::json&, const std::string&)> walk = [&](const nlohmann::json& list,
                                                                            const std::string& indent) {
    for (const nlohmann::json& item : list) {
      titles.push_back(indent + item["title"].get<std::string>());
      bookmarked[item["title"].get<std::string>()] = item["destpageposfrom1"].get<int>();
      walk(item["kids"], indent + "  ");
    }
  };
  walk(json["outlines"], "");
  EXPECT_EQ(titles, (std::vector<std::string>{"พ.ศ. 2568", "  ธันวาคม พ.ศ. 2568", "    วันอังคารที่ 30 ธันวาคม พ.ศ. 2568",
                                              "    วันพุธที่ 31 ธันวาคม พ.ศ. 2568", "พ.ศ. 2569", "  มกราคม พ.ศ. 2569",
                                              "    วันพฤหัสบดีที่ 1 มกราคม พ.ศ. 2569", "    วันศุกร์ที่ 2 มกราคม พ.ศ. 2569",
                                              "    วันอังคารที่ 20 มกราคม พ.ศ. 2569", "  กุมภาพันธ์ พ.ศ. 2569",
                                              "  มีนาคม พ.ศ. 2569", "    วันอังคารที่ 3 มีนาคม พ.ศ. 2569"}));
  for (const auto& [title, page] : bookmarked) {
    SCOPED_TRACE(title);
    // A year's bookmark goes to its picture, the others to the first page that names them
    // (a month's pages carry its name at their head).
    EXPECT_EQ(page, PageOf(pages, title.size() < 20 && title.find("พ.ศ.") == 0 ? "ปี " + title : title));
  }

  // The contents page links to the years' pictures and to the months; each year's
  // picture links to the days with entries. Links name their place, and the place is
  // on the page its bookmark gives.
  ASSERT_EQ(Shell("pdfinfo -dests nav.pdf >dests.txt"), 0);
  std::map<std::string, int> destinations;
  {
    std::istringstream lines(Read("dests.txt"));
    for (std::string line; std::getline(lines, line);) {
      const std::size_t quote = line.find('"');
      if (quote != std::string::npos && std::isdigit(static_cast<unsigned char>(line[3])))
        destinations[line.substr(quote + 1, line.rfind('"') - quote - 1)] = std::stoi(line);
    }
  }
  const nlohmann::json& objects = json["qpdf"][1];
  // cairo writes one page tree: its kids are the pages in order.
  nlohmann::json kids = nlohmann::json::array();
  for (const auto& [key, value] : objects.items())
    if (value.contains("value") && value["value"].is_object() && value["value"].value("/Type", "") == "/Pages")
      kids = value["value"]["/Kids"];
  ASSERT_EQ(kids.size() + 1, pages.size());
  auto linksOn = [&](int page) {
    std::vector<std::string> names;
    const std::string object = "obj:" + kids[static_cast<std::size_t>(page - 1)].get<std::string>();
    for (const nlohmann::json& annotation : objects[object]["value"].value("/Annots", nlohmann::json::array())) {
      const nlohmann::json& link = objects["obj:" + annotation.get<std::string>()]["value"];
      if (link.contains("/Dest")) names.push_back(link["/Dest"].get<std::string>().substr(2));  // "u:name"
    }
    return names;
  };
  EXPECT_EQ(linksOn(2), (std::vector<std::string>{"y2025", "m2025-12", "y2026", "m2026-01", "m2026-02", "m2026-03"}));
  EXPECT_EQ(destinations["y2025"], bookmarked["พ.ศ. 2568"]);
  EXPECT_EQ(destinations["m2026-02"], bookmarked["กุมภาพันธ์ พ.ศ. 2569"]);
  EXPECT_EQ(destinations["m2026-03"], bookmarked["มีนาคม พ.ศ. 2569"]);
  const int year2026 = bookmarked["พ.ศ. 2569"];
  EXPECT_EQ(linksOn(year2026), (std::vector<std::string>{"d2026-01-01", "d2026-01-02", "d2026-01-20", "d2026-03-03"}));
  EXPECT_EQ(destinations["d2026-01-20"], bookmarked["วันอังคารที่ 20 มกราคม พ.ศ. 2569"]);

  // The properties a reader shows, the language and the headings as structure.
  ASSERT_EQ(Shell("pdfinfo nav.pdf >info.txt && qpdf --show-object=trailer nav.pdf >trailer.txt"), 0);
  const std::string info = Read("info.txt");
  for (std::string_view line : {"Title:           บันทึกประจำวัน ธันวาคม พ.ศ. 2568 – มีนาคม พ.ศ. 2569",
                                "Subject:         บันทึกประจำวัน 30 ธันวาคม พ.ศ. 2568 – 3 มีนาคม พ.ศ. 2569",
                                "Author:          สมชาย ใจดี", "CreationDate:    Thu Jan  1 00:00:00 2026 UTC"})
    EXPECT_NE(info.find(line), std::string::npos) << line << "\n" << info;
  const std::string trailer = Read("trailer.txt");
  const std::string root = trailer.substr(trailer.find("/Root ") + 6);
  ASSERT_EQ(Shell("qpdf --check nav.pdf >/dev/null && qpdf --show-object=" + root.substr(0, root.find(' ')) +
                  " nav.pdf >catalogue.txt"),
            0);
  EXPECT_NE(Read("catalogue.txt").find("/Lang (th)"), std::string::npos) << Read("catalogue.txt");
  ASSERT_EQ(Shell("pdfinfo -struct nav.pdf >struct.txt"), 0);
  const std::string structure = Read("struct.txt");
  auto count = [&](std::string_view tag) {
    std::size_t n = 0;
    for (std::size_t at = structure.find(tag); at != std::string::npos; at = structure.find(tag, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("H2 (block)"), 4u);  // the months
  EXPECT_EQ(count("H3 (block)"), 6u);  // the days

  // No name goes into a diary's PDF unless it is given.
  ASSERT_EQ(Run("print . --out anonymous.pdf"), 0) << Read(".stderr");
  ASSERT_EQ(Shell("pdfinfo anonymous.pdf >info.txt"), 0);
  EXPECT_EQ(Read("info.txt").find("Author:"), std::string::npos) << Read("info.txt");
}

TEST_F(DocumentTest, YearPictureShadesEachDayByItsFilledSlots) {
  // Day d of January holds (d - 1) % 11 entries: every count from 0 to 10, three times.
  std::map<std::pair<int, int>, std::string_view> january;
  for (int day = 1; day <= 31; ++day)
    for (int slot = 1; slot <= (day - 1) % 11; ++slot) january[{day, slot}] = "ก";
  Month("JAN2026.DTA", 31, january);
  Month("MAR2026.DTA", 31, {});  // read, and empty; February has no file
  Month("DEC2025.DTA", 31, {{{1, 1}, "ปีก่อน"}});
  ASSERT_EQ(Run("overview . --out year.svg"), 0) << Read(".stderr");  // the latest year
  ASSERT_EQ(Run("overview . --year 2026 --out year.png"), 0) << Read(".stderr");
  const std::string svg = Read("year.svg");
  ASSERT_NE(svg.find("ปี พ.ศ. 2569"), std::string::npos);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir_ / "year.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));

  // The shades the legend names, lightest first; white for a month without a file.
  auto shade = [](int filled) -> std::string {
    if (filled < 0) return "#ffffff";
    const char* shades[] = {"#ebedf0", "#9be9a8", "#9be9a8", "#9be9a8", "#40c463", "#40c463",
                            "#40c463", "#30a14e", "#30a14e", "#30a14e", "#216e39"};
    return shades[filled];
  };
  int cells = 0;
  for (std::size_t at = svg.find("<rect x="); at != std::string::npos; at = svg.find("<rect x=", at + 1)) {
    const std::string rect = svg.substr(at, svg.find('>', at) - at);
    auto attribute = [&](const std::string& name) {
      const std::size_t from = rect.find(" " + name + "=\"") + name.size() + 3;
      return rect.substr(from, rect.find('"', from) - from);
    };
    if (rect.find("data-date") == std::string::npos) continue;  // the legend
    const std::string date = attribute("data-date");
    ASSERT_EQ(date.substr(0, 4), "2026");
    const int month = std::stoi(date.substr(5, 2)), day = std::stoi(date.substr(8, 2));
    const int expected = month == 1 ? (day - 1) % 11 : month == 3 ? 0 : -1;
    SCOPED_TRACE(date);
    EXPECT_EQ(std::stoi(attribute("data-filled")), expected);
    EXPECT_EQ(attribute("fill"), shade(expected));
    // The PNG shows the same shade inside the cell's corner (two pixels a point, with a
    // frame of 20 points).
    const int x = static_cast<int>((20 + std::stod(attribute("x")) + 2) * 2);
    const int y = static_cast<int>((20 + std::stod(attribute("y")) + 2) * 2);
    const std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * image.width + static_cast<std::size_t>(x)) * 3];
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", pixel[0], pixel[1], pixel[2]);
    EXPECT_EQ(hex, shade(expected));
    ++cells;
  }
  EXPECT_EQ(cells, 365);

  struct Case {
    const char* name;
    std::string args;
    int status;
  };
  for (const Case& c :
       {Case{"a year without month files", "overview . --year 2024 --out x.png", 1},
        Case{"a picture it cannot write", "overview . --out x.gif", 2}, Case{"no --out", "overview .", 2},
        Case{"nothing to read", "overview nothing --out x.png", 1}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.args), c.status) << Read(".stderr");
    EXPECT_FALSE(fs::exists(dir_ / "x.png"));
  }
  ASSERT_EQ(Run("overview DEC2025.DTA --out old.pdf"), 0) << Read(".stderr");
  EXPECT_NE(PdfText("old.pdf").find("ปี พ.ศ. 2568"), std::string::npos);
}

TEST_F(DocumentTest, FullDaysGoOnOverThePageBreakWithNothingLostOrTwice) {
  // Every slot of four days holds two lines: more than half a page a day.
  std::vector<std::string> texts;
  std::map<std::pair<int, int>, std::string_view> entries;
  for (int day = 1; day <= 4; ++day)
    for (int slot = 1; slot <= 10; ++slot)
      texts.push_back("ประชุมทีมเรื่องแผนงานปีหน้า ผู้ใหญ่บ้านมาด้วย ก๋วยเตี๋ยวเที่ยง ประชุมต่อช่วงบ่ายเรื่องงบประมาณ วันที่" +
                      std::to_string(day) + "ช่อง" + std::to_string(slot) + "จบ");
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
  const std::vector<std::string_view> inRange = {"15 มกราคม พ.ศ. 2569 – 2 มีนาคม พ.ศ. 2569",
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
  Month("JAN2026.DTA", 31, {{{1, 1}, kMorning}, {{1, 10}, kMarkup}, {{5, 2}, kLong}, {{6, 3}, "ตื่นสาย    ไม่ทันรถ"}});
  Month("FEB2024.DTA", 29, {{{29, 5}, "วันอธิกสุรทิน"}});
  Month("JAN2000.DTA", 31, {{{1, 1}, "ปีใหม่"}});
  ASSERT_EQ(Run("export JAN2026.DTA FEB2024.DTA JAN2000.DTA --format html >out.html"), 0) << Read(".stderr");
  const std::string html = Read("out.html");
  EXPECT_EQ(html.substr(0, 32), "<!DOCTYPE html>\n<html lang=\"th\">");
  // Calendar order whatever the order given; contents that link to the years and
  // months; each year's picture before its months; weekday and Buddhist-era date per
  // day, the era never parted from its year.
  ExpectInOrder(html, {"<meta charset=\"utf-8\">",
                       "@media print",
                       "<h1>บันทึกประจำวัน มกราคม พ.ศ.&nbsp;2543 – มกราคม พ.ศ.&nbsp;2569</h1>",
                       "1 มกราคม พ.ศ.&nbsp;2543 – 6 มกราคม พ.ศ.&nbsp;2569",
                       "<nav",
                       "<a href=\"#y2000\">พ.ศ.&nbsp;2543</a>",
                       "<a href=\"#m2000-01\">มกราคม</a>",
                       "<a href=\"#m2024-02\">กุมภาพันธ์</a>",
                       "<a href=\"#m2026-01\">มกราคม</a>",
                       "</nav>",
                       "<section class=\"year\" id=\"y2000\">",
                       "<svg",
                       "<a href=\"#d2000-01-01\"><rect",
                       "</svg>",
                       "<section class=\"month\" id=\"m2000-01\">",
                       "<h3>มกราคม พ.ศ.&nbsp;2543</h3>",
                       "<h4><time datetime=\"2000-01-01\">วันเสาร์ที่ 1 มกราคม พ.ศ.&nbsp;2543</time></h4>",
                       "ปีใหม่",
                       "<section class=\"year\" id=\"y2024\">",
                       "<h3>กุมภาพันธ์ พ.ศ.&nbsp;2567</h3>",
                       "<h4><time datetime=\"2024-02-29\">วันพฤหัสบดีที่ 29 กุมภาพันธ์ พ.ศ.&nbsp;2567</time></h4>",
                       "<th scope=\"row\">14.00–15.59</th><td>วันอธิกสุรทิน</td>",
                       "<h4><time datetime=\"2026-01-01\">วันพฤหัสบดีที่ 1 มกราคม พ.ศ.&nbsp;2569</time></h4>",
                       "<th scope=\"row\">06.00–07.59</th><td>ตื่นนอน ดื่มน้ำ ออกกำลังกาย</td>",
                       "<th scope=\"row\">24.00–05.59</th><td>night shift &lt;script&gt;alert(1)&lt;/script&gt; &amp; "
                       "&quot;tea&quot;</td>",
                       "วันจันทร์ที่ 5 มกราคม พ.ศ.&nbsp;2569",
                       kLong,
                       "<td>ตื่นสาย    ไม่ทันรถ</td>",
                       "</html>"});
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("พ.ศ. 2"), std::string::npos);
  // The empty slots of a day are left out.
  EXPECT_EQ(html.find("08.00–09.59</th><td></td>"), std::string::npos);
  // Nothing is fetched from outside the file: every link stays on the page.
  for (std::string_view outside : {"src=", "url(", "@import", "href=\"h", "href=\"/", "href=\"f"})
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  EXPECT_EQ(html.find("<time datetime=\"2026-01-02\">"), std::string::npos);
  ASSERT_EQ(Run("export JAN2026.DTA --format html --all-days --all-slots >all.html"), 0);
  const std::string all = Read("all.html");
  EXPECT_NE(all.find("<time datetime=\"2026-01-02\">วันศุกร์ที่ 2 มกราคม พ.ศ.&nbsp;2569"), std::string::npos);
  std::size_t headings = 0, rows = 0;
  for (std::size_t at = all.find("<h4>"); at != std::string::npos; at = all.find("<h4>", at + 1)) ++headings;
  for (std::size_t at = all.find("<th scope"); at != std::string::npos; at = all.find("<th scope", at + 1)) ++rows;
  EXPECT_EQ(headings, 31u);
  EXPECT_EQ(rows, 310u);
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
           Case{"a document's look for one day", "print JAN2026.DTA 5 --thai-digits --out x.pdf", 2},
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

// Fonts as fontconfig finds them through a configuration of the test's own: none at all,
// or only a Latin face. The document is refused; the day's printout, drawn in the
// program's own font, needs none.
TEST_F(DocumentTest, WithoutAThaiFaceTheDocumentIsRefusedAndTheDayPrinted) {
  Month("JAN2026.DTA", 31, {{{1, 1}, kMorning}});
  fs::create_directories(dir_ / "fonts/latin");
  fs::create_symlink("/usr/share/fonts/truetype/dejavu", dir_ / "fonts/latin/dejavu");
  for (const char* fonts : {"empty", "latin"}) {
    SCOPED_TRACE(fonts);
    fs::create_directories(dir_ / "fonts" / fonts);
    std::ofstream(dir_ / "fonts.conf") << "<?xml version=\"1.0\"?>\n<fontconfig><dir>"
                                       << (dir_ / "fonts" / fonts).string() << "</dir><cachedir>"
                                       << (dir_ / "fonts/cache").string() << "</cachedir></fontconfig>\n";
    const testing_support::ToolRun fontconfig{.before = "FONTCONFIG_FILE=" + (dir_ / "fonts.conf").string()};
    EXPECT_EQ(Run("print JAN2026.DTA --out x.pdf", fontconfig), 1);
    EXPECT_NE(Read(".stderr").find("fonts-thai-tlwg"), std::string::npos) << Read(".stderr");
    EXPECT_FALSE(fs::exists(dir_ / "x.pdf"));
    EXPECT_EQ(Run("print JAN2026.DTA 1 --out day.png", fontconfig), 0) << Read(".stderr");
    EXPECT_TRUE(fs::exists(dir_ / "day.png"));
    fs::remove(dir_ / "day.png");
  }
}

}  // namespace
