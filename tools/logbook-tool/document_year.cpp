// A year at a glance: where its twelve little calendars and their shaded days go, and
// the picture written as SVG. The PDF draws the same places with cairo.

#include <chrono>
#include <cstdio>
#include <map>

#include "document.h"
#include "month_data.h"
#include "monthlog/month_file.h"

namespace tool {

namespace {

constexpr double kWidth = 482;  // the A4 page's text width, in points
constexpr double kGap = 20;     // between the columns of months
constexpr double kPitch = 19;   // from one day's cell to the next
constexpr double kCell = 17;
// The first 32 points hold the month's name and the weekday headings. Six rows are reserved
// because a 31-day month that starts on a Friday or Saturday reaches a sixth week.
constexpr double kMonthHeight = 32 + 6 * kPitch;
constexpr double kMonthGap = 12;
constexpr double kGridTop = 36;
// Four rows of months with three gaps between them, then 10 points of air: 36 + 4 * 146 + 3 * 12 +
// 10 = 666.
constexpr double kLegendTop = kGridTop + 4 * kMonthHeight + 3 * kMonthGap + 10;
constexpr std::uint32_t kDark = 0x333333;

// Thai calendars head their columns with these, Sunday first.
constexpr const char* kWeekdays[] = {"อา", "จ", "อ", "พ", "พฤ", "ศ", "ส"};

std::string Numbers(const std::string& text, bool thaiDigits) { return thaiDigits ? ThaiDigits(text) : text; }

// The mask caps the value at six digits, so the hash sign, the digits and the terminating null
// fill the eight bytes exactly.
std::string Hex(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(rgb & 0xFFFFFF));
  return text;
}

// Trims the fixed two decimals to keep the SVG short: 20.00 becomes 20 and 0.50 becomes 0.5. The
// decimal point stops the loop, so zeros of the whole part survive.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string out = text;
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

}  // namespace

// A negative count means the month was not read, which is different from zero, a day of a read
// month with no entries. The limits are repeated as text in the legend of LayOutYear, so the two
// must change together.
std::uint32_t FillColour(int filled) {
  if (filled < 0) return 0xFFFFFF;
  if (filled == 0) return 0xEBEDF0;
  if (filled <= 3) return 0x9BE9A8;
  if (filled <= 6) return 0x40C463;
  if (filled <= 9) return 0x30A14E;
  return 0x216E39;
}

// White text starts at 7, where the two darkest greens begin.
std::uint32_t FillTextColour(int filled) { return filled >= 7 ? 0xFFFFFF : filled < 0 ? 0xAAAAAA : kDark; }

// Computes positions and colours only; YearSvg turns the result into markup. Coordinates are in
// points from the top left corner, with y growing downwards.
YearPicture LayOutYear(const Document& document, int year, bool thaiDigits) {
  YearPicture picture;
  picture.year = year;
  picture.width = kWidth;
  picture.height = kLegendTop + 26;
  std::map<int, bool> read;  // months of the year that were read
  for (const DocumentMonth& month : document.months)
    if (month.year == year) read[month.month] = true;
  // Days stay below 32, so keys of different months cannot collide: 31 January is 63 and 1
  // February is 65.
  std::map<int, int> filled;  // month * 32 + day -> slots with an entry
  for (const DocumentDay& day : document.days) {
    if (day.date.year != year) continue;
    int count = 0;
    for (const std::string& entry : day.entries) count += !entry.empty();
    // If a date occurs twice in the document, the later one replaces the count.
    filled[day.date.month * 32 + day.date.day] = count;
  }

  // The heading must stay the first label, because YearSvg takes its title from the front of the
  // list.
  picture.labels.push_back({kWidth / 2, 22, 18,
                            Numbers("ปี พ.ศ. " + std::to_string(year + monthlog::kEraOffset), thaiDigits), true, true,
                            0x111111});
  const double column = (kWidth - 2 * kGap) / 3;
  for (int month = 1; month <= 12; ++month) {
    // Centres the 133-point grid in its column of about 147.3 points. May, for example, falls in
    // the second column and the second row.
    const double left = ((month - 1) % 3) * (column + kGap) + (column - 7 * kPitch) / 2;
    const double top = kGridTop + ((month - 1) / 3) * (kMonthHeight + kMonthGap);
    picture.labels.push_back({left + 7 * kPitch / 2, top + 13, 12, ThaiMonthName(month), true, true, 0x111111});
    for (int weekday = 0; weekday < 7; ++weekday)
      picture.labels.push_back(
          {left + weekday * kPitch + kCell / 2, top + 27, 8, kWeekdays[weekday], false, true, 0x666666});
    const std::chrono::year_month_day first{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                                            1};
    // Sunday encodes as 0, matching the order of kWeekdays and the leftmost column.
    const int start = static_cast<int>(std::chrono::weekday(std::chrono::sys_days(first)).c_encoding());
    const int days = static_cast<int>(static_cast<unsigned>(
        std::chrono::year_month_day_last(std::chrono::year(year),
                                         std::chrono::month_day_last(std::chrono::month(static_cast<unsigned>(month))))
            .day()));
    for (int day = 1; day <= days; ++day) {
      // Counts cells from the Sunday of the first week. In a month starting on Wednesday, start is
      // 3, so day 5 gets 7: column 0 of the second row.
      const int at = start + day - 1;
      YearPicture::Cell cell;
      cell.date = {year, month, day};
      const auto it = filled.find(month * 32 + day);
      // A day found in the document keeps its count even if its month is not listed; otherwise the
      // month decides between empty and not read.
      cell.filled = it != filled.end() ? it->second : read.count(month) ? 0 : -1;
      cell.x = left + (at % 7) * kPitch;
      cell.y = top + 32 + (at / 7) * kPitch;
      cell.size = kCell;
      picture.cells.push_back(cell);
      picture.labels.push_back({cell.x + kCell / 2, cell.y + kCell * 0.7, 7.5, Numbers(std::to_string(day), thaiDigits),
                                false, true, FillTextColour(cell.filled)});
    }
  }

  // The legend: what each shade stands for.
  double x = 0;
  const double y = kLegendTop;
  picture.labels.push_back({x, y + 11, 9, "ช่องที่มีบันทึก:", false, false, 0x444444});
  x += 82;
  // Each number is a sample from inside its range, used only to fetch the shade through
  // FillColour.
  for (const auto& [filledSlots, text] :
       {std::pair(0, "0"), std::pair(2, "1–3"), std::pair(5, "4–6"), std::pair(8, "7–9"), std::pair(10, "10")}) {
    picture.legend.push_back({x, y, 13, FillColour(filledSlots)});
    picture.labels.push_back({x + 17, y + 11, 9, Numbers(text, thaiDigits), false, false, 0x444444});
    x += 50;
  }
  picture.legend.push_back({x + 10, y, 13, FillColour(-1)});
  picture.labels.push_back({x + 27, y + 11, 9, "ไม่มีแฟ้มของเดือน", false, false, 0x444444});
  return picture;
}

// Later elements paint over earlier ones, so the squares are written first and the text last. The
// viewBox matches the size in points, so layout coordinates go out unchanged.
std::string YearSvg(const YearPicture& picture, bool links) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Number(picture.width) + "pt\" height=\"" +
                    Number(picture.height) + "pt\" viewBox=\"0 0 " + Number(picture.width) + " " +
                    Number(picture.height) +
                    "\" font-family=\"Laksaman, 'TH Sarabun New', Sarabun, Garuda, Loma, sans-serif\">\n<title>" +
                    MarkupEscaped(picture.labels.empty() ? "" : picture.labels.front().text) + "</title>\n";
  for (const YearPicture::Cell& cell : picture.cells) {
    const std::string iso = IsoDate(cell.date.year, cell.date.month, cell.date.day);
    const std::string tip =
        ThaiDayHeading(cell.date) + (cell.filled < 0 ? ": ไม่มีแฟ้มของเดือน" : ": " + std::to_string(cell.filled) + " ช่อง");
    // Only days with at least one entry become links; their targets are ids made of "d" and the
    // ISO date, which the surrounding page has to provide.
    const bool linked = links && cell.filled > 0;
    if (linked) out += "<a href=\"#d" + iso + "\">";
    out += "<rect x=\"" + Number(cell.x) + "\" y=\"" + Number(cell.y) + "\" width=\"" + Number(cell.size) +
           "\" height=\"" + Number(cell.size) + "\" rx=\"2\" fill=\"" + Hex(FillColour(cell.filled)) + "\"" +
           (cell.filled < 0 ? " stroke=\"#d0d0d0\" stroke-width=\"0.5\"" : "") + " data-date=\"" + iso +
           "\" data-filled=\"" + std::to_string(cell.filled) + "\"><title>" + MarkupEscaped(tip) + "</title></rect>";
    out += linked ? "</a>\n" : "\n";
  }
  // A swatch carries a colour but no count, so white itself marks the one that needs an outline to
  // be visible on paper.
  for (const YearPicture::Swatch& swatch : picture.legend)
    out += "<rect x=\"" + Number(swatch.x) + "\" y=\"" + Number(swatch.y) + "\" width=\"" + Number(swatch.size) +
           "\" height=\"" + Number(swatch.size) + "\" rx=\"2\" fill=\"" + Hex(swatch.rgb) + "\"" +
           (swatch.rgb == 0xFFFFFF ? " stroke=\"#d0d0d0\" stroke-width=\"0.5\"" : "") + "/>\n";
  // The day numbers do not catch the pointer: a click goes to the cell's link.
  out += "<g pointer-events=\"none\">\n";
  for (const YearPicture::Label& label : picture.labels)
    out += "<text x=\"" + Number(label.x) + "\" y=\"" + Number(label.baseline) + "\" font-size=\"" +
           Number(label.size) + "\"" + (label.bold ? " font-weight=\"bold\"" : "") +
           (label.centred ? " text-anchor=\"middle\"" : "") + " fill=\"" + Hex(label.rgb) + "\">" +
           MarkupEscaped(label.text) + "</text>\n";
  return out + "</g>\n</svg>\n";
}

}  // namespace tool
