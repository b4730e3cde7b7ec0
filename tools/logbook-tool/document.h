#pragma once
// Months as a document for people: the days of month files in UTF-8 with Thai dates,
// written as an A4 PDF in real type or as one HTML page, with a cover, contents, month
// headings and a year at a glance; the year picture also stands on its own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace tool {

struct CivilDate {
  int year = 0;  // Common Era
  int month = 0;
  int day = 0;
  auto operator<=>(const CivilDate&) const = default;
};
// "2026-01-31", checked against the calendar.
std::optional<CivilDate> ParseIsoDate(const std::string& text);

struct DocumentDay {
  CivilDate date;
  std::array<std::string, 10> entries;  // UTF-8, slot 1 first; empty slots empty
};

struct DocumentMonth {
  int year = 0;
  int month = 0;
};

struct Document {
  std::vector<DocumentMonth> months;  // every month read, in calendar order
  std::vector<DocumentDay> days;      // the days to show, in calendar order
  std::string title;
};

// What the days of a document come from. Without a range, each operand is a month file
// or a folder of them, taken whole; with one, the months the range touches are looked
// for in those folders and in the folders of the files given.
struct DocumentRequest {
  std::vector<std::string> operands;
  std::optional<CivilDate> from, to;
  bool allDays = false;
};

// The problems are told whether or not there is a document; the status fails when
// there is nothing to make a document of.
struct Collected {
  Document document;
  std::vector<std::string> problems;  // damaged files, codes with no character: told, not fatal
  Status status;
};
Collected CollectDocument(const DocumentRequest& request);

// How a document reads, beyond its days.
struct DocumentStyle {
  bool allSlots = false;    // the empty slots of a day too
  bool thaiDigits = false;  // ๑ ๒ ๓ in the numbers the document writes (never in an entry)
  std::string author;       // for the PDF's metadata and the cover; none unless given
  std::string created;      // "2026-01-05T08:30:00Z", the PDF's creation date; empty: none
};

// "วันพุธที่ 1 มกราคม พ.ศ. 2569"
std::string ThaiDayHeading(const CivilDate& date, bool thaiDigits = false);
// "มกราคม"
std::string ThaiMonthName(int month);
// "มกราคม พ.ศ. 2569"
std::string ThaiMonthHeading(int year, int month, bool thaiDigits = false);
// "06.00–07.59"
std::string SlotTimes(int slot, bool thaiDigits = false);
// The ASCII digits of a text the document writes, as Thai digits.
std::string ThaiDigits(std::string_view text);
// "1 มกราคม พ.ศ. 2569 – 31 ธันวาคม พ.ศ. 2569": the first and last day shown, else the
// months read.
std::string DocumentRange(const Document& document, bool thaiDigits = false);

// A text for HTML or SVG: & < > " ' as entities.
std::string MarkupEscaped(std::string_view text);
std::string HtmlDocument(const Document& document, const DocumentStyle& style = {});

// A year of twelve small month calendars, Sunday first, each day shaded by how many of
// its slots hold an entry. Sizes in points; y grows downwards.
struct YearPicture {
  struct Cell {
    CivilDate date;
    int filled = -1;  // slots with an entry; -1: no month file of it was read
    double x = 0, y = 0, size = 0;
  };
  struct Label {
    double x = 0, baseline = 0, size = 0;
    std::string text;
    bool bold = false, centred = false;
    std::uint32_t rgb = 0;
  };
  struct Swatch {
    double x = 0, y = 0, size = 0;
    std::uint32_t rgb = 0;
  };
  int year = 0;
  double width = 0, height = 0;
  std::vector<Cell> cells;
  std::vector<Label> labels;
  std::vector<Swatch> legend;
};
YearPicture LayOutYear(const Document& document, int year, bool thaiDigits = false);
// The shade of a day with `filled` slots (-1: not read), and the colour of its number.
std::uint32_t FillColour(int filled);
std::uint32_t FillTextColour(int filled);
// The picture as SVG text; with `links`, each day with an entry links to
// "#dYYYY-MM-DD" (the HTML page's days).
std::string YearSvg(const YearPicture& picture, bool links);

// The PDF's bytes, or (status) why there are none; the warning is told either way.
struct PdfResult {
  std::vector<std::uint8_t> bytes;
  Status status;
  std::string warning;  // no Thai typeface was found: the Thai would be lost
};
PdfResult PdfDocument(const Document& document, const DocumentStyle& style = {});
// The year picture alone, as PNG (at `scale` pixels a point), PDF or SVG.
PdfResult YearPictureFile(const YearPicture& picture, const std::string& format, double scale = 2);

}  // namespace tool
