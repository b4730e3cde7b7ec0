#pragma once
// What `logbook-tool import` reads: the entries of a CSV or JSON text, each checked
// against what a month file and the day page can hold, with the problems by line.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "month_data.h"

namespace tool {

// One entry to put in place, or with no slot a month file that must exist.
struct Assignment {
  int line = 0;
  MonthName month;
  int day = 0;
  int slot = 0;  // 0: none
  std::vector<std::uint8_t> code;
};

class Importer {
 public:
  explicit Importer(std::string source) : source_(std::move(source)) {}

  // Line 0: the message names its own place.
  void Error(int line, const std::string& message);
  // In the order of the input.
  std::vector<std::string> errors() const;
  std::vector<Assignment>& assignments() { return assignments_; }

  // Checks one entry's fields and keeps it.
  bool Add(int line, const std::string& file, std::optional<long> day, std::optional<long> slot,
           const std::string* text, const std::string* date = nullptr, const std::string* dateBE = nullptr);

 private:
  bool Fail(int line, const std::string& message);

  std::string source_;
  std::vector<std::pair<int, std::string>> errors_;
  std::vector<Assignment> assignments_;
};

// CSV with a header row naming file, day, slot and text (date, date_be checked).
void ReadImportCsv(std::string_view text, Importer& importer);
// JSON day objects one after another (NDJSON) or in arrays.
void ReadImportJson(std::string_view text, Importer& importer);
// By the extension, or by the first character when the extension says nothing.
bool IsJsonInput(const std::string& path, std::string_view text);

}  // namespace tool
