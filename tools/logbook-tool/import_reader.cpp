#include "import_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gfx/charset.h"

namespace tool {

void Importer::Error(int line, const std::string& message) {
  errors_.emplace_back(line, source_ + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + message);
}

std::vector<std::string> Importer::errors() const {
  std::vector<std::pair<int, std::string>> sorted = errors_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& [line, message] : sorted) out.push_back(message);
  return out;
}

bool Importer::Fail(int line, const std::string& message) {
  Error(line, message);
  return false;
}

bool Importer::Add(int line, const std::string& file, std::optional<long> day, std::optional<long> slot,
                   const std::string* text, const std::string* date, const std::string* dateBE) {
  std::optional<MonthName> month = ParseMonthName(file);
  if (!month) return Fail(line, "'" + file + "' is not a month file name (such as JAN1995.DTA)");
  if (!day || *day < 1 || *day > month->days)
    return Fail(line, "the day must be a number from 1 to " + std::to_string(month->days) + " for " + month->canonical);
  if (date && !date->empty() && *date != IsoDate(month->year, month->month, static_cast<int>(*day)))
    return Fail(line, "the date " + *date + " is not day " + std::to_string(*day) + " of " + month->canonical);
  if (dateBE && !dateBE->empty() &&
      *dateBE != IsoDate(month->year + monthlog::kEraOffset, month->month, static_cast<int>(*day)))
    return Fail(line, "the date " + *dateBE + " (BE) is not day " + std::to_string(*day) + " of " + month->canonical);
  Assignment assignment{line, *month, static_cast<int>(*day), 0, {}};
  if (slot) {
    if (*slot < 1 || *slot > monthlog::kSlotCount) return Fail(line, "the slot must be a number from 1 to 10");
    assignment.slot = static_cast<int>(*slot);
    Encoded encoded = EncodeText(text ? *text : "");
    if (!encoded.error.empty()) return Fail(line, encoded.error);
    // Day entry could never have typed it, and the day page would draw it over its frame.
    if (const int cells = TextCells(encoded.code); cells > kDayPageCells)
      return Fail(line, "the text is " + std::to_string(cells) + " cells wide; the day page shows at most " +
                            std::to_string(kDayPageCells));
    assignment.code = std::move(encoded.code);
  }
  assignments_.push_back(std::move(assignment));
  return true;
}

namespace {

std::optional<long> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(text);
}

}  // namespace

void ReadImportCsv(std::string_view text, Importer& importer) {
  CsvTable table = ParseCsv(text);
  if (!table.error.empty()) {
    importer.Error(0, table.error);
    return;
  }
  if (table.records.empty()) return;
  const std::vector<std::string>& header = table.records[0].fields;
  auto column = [&](const char* name) -> std::optional<std::size_t> {
    auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? std::nullopt : std::optional<std::size_t>(it - header.begin());
  };
  const auto file = column("file"), day = column("day"), slot = column("slot"), text_ = column("text");
  const auto date = column("date"), dateBE = column("date_be");
  if (!file || !day || !slot || !text_) {
    importer.Error(table.records[0].line, "the header row must name the columns file, day, slot and text");
    return;
  }
  for (std::size_t r = 1; r < table.records.size(); ++r) {
    const CsvRecord& record = table.records[r];
    if (record.fields.size() != header.size()) {
      importer.Error(record.line, std::to_string(record.fields.size()) + " fields where the header has " +
                                      std::to_string(header.size()));
      continue;
    }
    const std::string& slotText = record.fields[*slot];
    std::optional<long> slotNumber = WholeNumber(slotText);
    if (!slotText.empty() && !slotNumber) slotNumber = -1;
    importer.Add(record.line, record.fields[*file], WholeNumber(record.fields[*day]), slotNumber,
                 &record.fields[*text_], date ? &record.fields[*date] : nullptr,
                 dateBE ? &record.fields[*dateBE] : nullptr);
  }
}

namespace {

std::optional<long> JsonWhole(const JsonValue* value) {
  const double* number = value ? std::get_if<double>(&value->value) : nullptr;
  if (!number || std::floor(*number) != *number || std::fabs(*number) > 1e6) return std::nullopt;
  return static_cast<long>(*number);
}
const std::string* JsonText(const JsonValue* value) {
  return value ? std::get_if<std::string>(&value->value) : nullptr;
}

void ReadJsonDay(const JsonValue& day, Importer& importer) {
  if (!std::holds_alternative<JsonObject>(day.value))
    return importer.Error(day.line, "each day must be a JSON object");
  const std::string* file = JsonText(day.Find("file"));
  if (!file) return importer.Error(day.line, "the day has no \"file\"");
  const std::optional<long> dayNumber = JsonWhole(day.Find("day"));
  const JsonValue* entries = day.Find("entries");
  const auto* list = entries ? std::get_if<JsonArray>(&entries->value) : nullptr;
  if (entries && !list) return importer.Error(entries->line, "\"entries\" must be an array");
  const std::string* date = JsonText(day.Find("date"));
  const std::string* dateBE = JsonText(day.Find("date_be"));
  if (!importer.Add(day.line, *file, dayNumber, std::nullopt, nullptr, date, dateBE) || !list) return;
  for (const JsonValue& entry : *list) {
    const std::string* text = JsonText(entry.Find("text"));
    if (!text) {
      importer.Error(entry.line, "each entry needs a \"slot\" and a \"text\"");
      continue;
    }
    std::optional<long> slot = JsonWhole(entry.Find("slot"));
    importer.Add(entry.line, *file, dayNumber, slot ? slot : std::optional<long>(-1), text);
  }
}

}  // namespace

void ReadImportJson(std::string_view text, Importer& importer) {
  JsonDocument document = ParseJsonSequence(text);
  if (!document.error.empty()) return importer.Error(0, document.error);
  for (const JsonValue& value : document.values) {
    if (const auto* array = std::get_if<JsonArray>(&value.value)) {
      for (const JsonValue& day : *array) ReadJsonDay(day, importer);
    } else {
      ReadJsonDay(value, importer);
    }
  }
}

bool IsJsonInput(const std::string& path, std::string_view text) {
  const std::size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  return extension == "json" || extension == "ndjson" || extension == "jsonl" ||
         (extension != "csv" && first != std::string_view::npos && (text[first] == '{' || text[first] == '['));
}

}  // namespace tool
