#pragma once
// Months as a document for people: the days of month files in UTF-8 with Thai dates,
// written as an A4 PDF in real type or as one HTML page.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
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

// "วันพุธที่ 1 มกราคม พ.ศ. 2569"
std::string ThaiDayHeading(const CivilDate& date);
// "06.00–07.59"
std::string SlotTimes(int slot);

std::string HtmlDocument(const Document& document);

// The PDF's bytes, or (status) why there are none; the warning is told either way.
struct PdfResult {
  std::vector<std::uint8_t> bytes;
  Status status;
  std::string warning;  // no Thai typeface was found: the Thai would be lost
};
PdfResult PdfDocument(const Document& document);

}  // namespace tool
