/*
 * Turns CSV or JSON text into a list of checked slot assignments and a list of errors, both held
 * by an Importer. The two readers differ only in how they find the fields: each row or day ends in
 * Importer::Add, which checks the values and encodes the text. A bad row or day is recorded and
 * reading goes on, so one run reports many problems. JSON is read through a SAX handler, fed by an
 * iterator that moves a shared Cursor; from it the handler gets line numbers and the outer loop
 * the start of the next value. JSON days are added only after the whole text has parsed.
 */
#include "import_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include <nlohmann/json.hpp>

#include "gfx/charset.h"

namespace tool {

void Importer::Error(int line, const std::string& message) {
  errors_.emplace_back(line, source_ + ":" + (line > 0 ? std::to_string(line) + ":" : "") + " " + message);
}

// Sorts by line, because problems with month files are found after the whole input has been read
// and would otherwise stand behind later lines. The stable sort keeps the order of discovery
// within one line.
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

// Stops at the first problem, reports it and returns false; an assignment is stored only when
// everything passed. Without a slot it stores slot 0, which stands for the month alone. A null or
// empty date is not checked, and a null text counts as empty.
bool Importer::Add(int line, const std::string& file, std::optional<long> day, std::optional<long> slot,
                   const std::string* text, const std::string* date, const std::string* dateBE) {
  std::optional<MonthName> month = ParseMonthName(file);
  if (!month) return Fail(line, "'" + file + "' is not a month file name (such as JAN1995.DTA)");
  // Must come before the date checks and the casts to int, which rely on a day within the month.
  if (!day || *day < 1 || *day > month->days)
    return Fail(line, "the day must be a number from 1 to " + std::to_string(month->days) + " for " + month->canonical);
  if (date && !date->empty() && *date != IsoDate(month->year, month->month, static_cast<int>(*day)))
    return Fail(line, "the date " + *date + " is not day " + std::to_string(*day) + " of " + month->canonical);
  if (dateBE && !dateBE->empty() &&
      *dateBE != IsoDate(month->year + monthlog::kEraOffset, month->month, static_cast<int>(*day)))
    return Fail(line, "the date " + *dateBE + " (BE) is not day " + std::to_string(*day) + " of " + month->canonical);
  Assignment assignment{line, *month, static_cast<int>(*day), 0, {}};
  if (slot) {
    // Also catches the -1 that both readers pass for a slot that was given but is not a usable
    // number.
    if (*slot < 1 || *slot > monthlog::kSlotCount) return Fail(line, "the slot must be a number from 1 to 10");
    assignment.slot = static_cast<int>(*slot);
    Encoded encoded = EncodeText(text ? *text : "");
    if (!encoded.ok()) return Fail(line, encoded.message());
    // Day entry could never have typed it, and the day page would draw it over its frame.
    if (const int cells = TextCells(encoded.value()); cells > kDayPageCells)
      return Fail(line, "the text is " + std::to_string(cells) + " cells wide; the day page shows at most " +
                            std::to_string(kDayPageCells));
    assignment.code = std::move(encoded.value());
  }
  assignments_.push_back(std::move(assignment));
  return true;
}

namespace {

// Accepts digits only, so a sign, a blank or a decimal point gives no number. "007" is 7. The
// limit of six digits keeps std::stol within range, so it cannot throw.
std::optional<long> WholeNumber(const std::string& text) {
  if (text.empty() || text.size() > 6 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(text);
}

}  // namespace

void ReadImportCsv(std::string_view text, Importer& importer) {
  CsvTable table = ParseCsv(text);
  if (!table.ok()) {
    importer.Error(0, table.message());
    return;
  }
  const std::vector<CsvRecord>& records = table.value();
  // An empty input has no header to complain about; it imports nothing and is no error.
  if (records.empty()) return;
  const std::vector<std::string>& header = records[0].fields;
  // Finds a column by its exact name, letter case included. If the header repeats a name, the
  // first one counts.
  auto column = [&](const char* name) -> std::optional<std::size_t> {
    auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? std::nullopt : std::optional<std::size_t>(it - header.begin());
  };
  const auto file = column("file"), day = column("day"), slot = column("slot"), text_ = column("text");
  const auto date = column("date"), dateBE = column("date_be");
  if (!file || !day || !slot || !text_) {
    importer.Error(records[0].line, "the header row must name the columns file, day, slot and text");
    return;
  }
  for (std::size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& record = records[r];
    // Besides catching broken rows, this makes the lookups below valid: the column positions come
    // from the header, and a shorter row would be read past its end.
    if (record.fields.size() != header.size()) {
      importer.Error(record.line, std::to_string(record.fields.size()) + " fields where the header has " +
                                      std::to_string(header.size()));
      continue;
    }
    const std::string& slotText = record.fields[*slot];
    std::optional<long> slotNumber = WholeNumber(slotText);
    // An empty slot must stay absent, since it asks only for the month. Anything else that is no
    // number becomes -1 so that Add refuses it; left absent, a slot of "x" would pass as a row
    // without an entry.
    if (!slotText.empty() && !slotNumber) slotNumber = -1;
    importer.Add(record.line, record.fields[*file], WholeNumber(record.fields[*day]), slotNumber,
                 &record.fields[*text_], date ? &record.fields[*date] : nullptr,
                 dateBE ? &record.fields[*dateBE] : nullptr);
  }
}

namespace {

// 3.0 gives 3 and 3.5 gives nothing. The bound of a million keeps the cast within the range of
// long, and a NaN fails the comparison with its own floor.
std::optional<long> Whole(std::optional<double> number) {
  if (!number || std::floor(*number) != *number || std::fabs(*number) > 1e6) return std::nullopt;
  return static_cast<long>(*number);
}

// What a day object said, kept until the whole object is read (its "file" may come
// last). A key given twice counts as given the last time.
struct JsonEntry {
  int line = 0;
  // False for an element of "entries" that is a number, a string, an array or the like. It is kept
  // in the list so that AddJsonDay can report it with its line.
  bool object = false;
  std::optional<std::string> text;
  std::optional<double> slot;
};
struct JsonDay {
  int line = 0;
  // Empty when the key is missing or its value is not a string; the two cases are not told apart.
  std::optional<std::string> file, date, dateBE;
  std::optional<double> day;
  enum class Entries { Absent, Array, Other } entries = Entries::Absent;
  int entriesLine = 0;
  std::vector<JsonEntry> list;
};

// Where the parser is in the text, and on which line: advanced as it takes characters.
struct Cursor {
  const char* at = nullptr;
  int line = 1;
};
// Hands the text to the parser one character at a time and records in the shared Cursor how far it
// has come. Copies share that Cursor, so the text must be walked once only: a second walk would
// count its line breaks again.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, Cursor* cursor) : at_(at), cursor_(cursor) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    // The line goes up when the break is passed, so `line` is that of the next character to be
    // taken.
    if (*at_ == '\n') ++cursor_->line;
    cursor_->at = ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  Cursor* cursor_;
};

// Reads days as the parser meets them, with the line each value starts on; a value of
// no interest is passed over whole, however deep.
class DaysReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  DaysReader(Cursor& cursor, std::string_view text, Importer& importer)
      : cursor_(cursor), text_(text), importer_(importer) {}

  std::vector<JsonDay>& days() { return days_; }
  bool failed() const { return failed_; }
  // Whether the last top-level value was a number: the parser read one character past it.
  bool endedOnNumber() const { return endedOnNumber_; }

  bool null() override { return Scalar(Scalar::Other); }
  bool boolean(bool) override { return Scalar(Scalar::Other); }
  bool number_integer(number_integer_t value) override { return Number(static_cast<double>(value)); }
  bool number_unsigned(number_unsigned_t value) override { return Number(static_cast<double>(value)); }
  bool number_float(number_float_t value, const string_t&) override { return Number(value); }
  bool string(string_t& value) override {
    textValue_ = value;
    return Scalar(Scalar::Text);
  }
  bool binary(binary_t&) override { return Scalar(Scalar::Other); }

  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  // Kept until the value arrives, which the parser reports next. Keys inside skipped values
  // overwrite it harmlessly, as the next member of the outer object brings its own key.
  bool key(string_t& value) override {
    key_ = value;
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error) override {
    // The parser's own message says where in the value it stopped; the line here counts
    // from the start of the file.
    std::string what = error.what();
    if (what.rfind("[json.exception.", 0) == 0 && what.find("] ") != std::string::npos)
      what = what.substr(what.find("] ") + 2);
    if (what.rfind("parse error", 0) == 0 && what.find(": ") != std::string::npos)
      what = what.substr(what.find(": ") + 2);
    const std::size_t start = static_cast<std::size_t>(begin_ - text_.data());
    const std::size_t upTo = std::min(text_.size(), start + (position > 0 ? position - 1 : 0));
    const int line = beginLine_ + static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(start),
                                                              text_.begin() + static_cast<std::ptrdiff_t>(upTo), '\n'));
    importer_.Error(line, what);
    failed_ = true;
    return false;
  }

  // Before each top-level value.
  void Begin() {
    // Must run before each parse, since parse_error works out its line from this start.
    begin_ = cursor_.at;
    beginLine_ = cursor_.line;
    endedOnNumber_ = false;
  }

 private:
  // What each open object or array means: Days is a top-level array, Day an object in it or at top
  // level, Entries the array of a day, Entry an object in that. Skip is a value of no interest,
  // and everything inside it is Skip too.
  enum class Frame { Days, Day, Entries, Entry, Skip };
  enum class Scalar { Text, Number, Other };

  // The line of the value just read: a number was only known to end at the character
  // after it, which may have been a line break.
  int ValueLine(bool number) const {
    return cursor_.line - (number && cursor_.at > text_.data() && cursor_.at[-1] == '\n' ? 1 : 0);
  }

  bool Number(double value) {
    numberValue_ = value;
    return Scalar(Scalar::Number);
  }

  bool Scalar(Scalar kind) {
    const int line = ValueLine(kind == Scalar::Number);
    if (frames_.empty()) endedOnNumber_ = kind == Scalar::Number;
    // Reports the stray value but returns true, so that parsing goes on and later problems are
    // found too.
    if (frames_.empty() || frames_.back() == Frame::Days) {
      importer_.Error(line, "each day must be a JSON object");
      return true;
    }
    const std::optional<std::string> text =
        kind == Scalar::Text ? std::optional<std::string>(textValue_) : std::nullopt;
    const std::optional<double> number = kind == Scalar::Number ? std::optional<double>(numberValue_) : std::nullopt;
    switch (frames_.back()) {
      case Frame::Day: SetDayMember(line, text, number, false); break;
      case Frame::Entries: daysBeingRead_.back().list.push_back({line, false, {}, {}}); break;
      case Frame::Entry: SetEntryMember(text, number); break;
      default: break;
    }
    return true;
  }

  // A value of the wrong type arrives as nullopt and so erases what an earlier use of the same key
  // had set. `array` matters for "entries" alone.
  void SetDayMember(int line, const std::optional<std::string>& text, const std::optional<double>& number, bool array) {
    JsonDay& day = daysBeingRead_.back();
    if (key_ == "file")
      day.file = text;
    else if (key_ == "date")
      day.date = text;
    else if (key_ == "date_be")
      day.dateBE = text;
    else if (key_ == "day")
      day.day = number;
    else if (key_ == "entries") {
      day.entries = array ? JsonDay::Entries::Array : JsonDay::Entries::Other;
      day.entriesLine = line;
      // For an array this runs as it opens, before its elements arrive, so a repeated "entries"
      // starts afresh and does not add to the first list.
      day.list.clear();
    }
  }
  void SetEntryMember(const std::optional<std::string>& text, const std::optional<double>& number) {
    JsonEntry& entry = daysBeingRead_.back().list.back();
    if (key_ == "text")
      entry.text = text;
    else if (key_ == "slot")
      entry.slot = number;
  }

  bool Open(bool object) {
    const int line = cursor_.line;
    // With no frame open the parser is at top level, where an object is a day just as it is inside
    // a top-level array. That is how NDJSON and an array share one path.
    const Frame within = frames_.empty() ? Frame::Days : frames_.back();
    Frame frame = Frame::Skip;
    if (frames_.empty() && !object) {
      frame = Frame::Days;
    } else if (within == Frame::Days) {
      if (object) {
        daysBeingRead_.push_back({});
        daysBeingRead_.back().line = line;
        frame = Frame::Day;
      } else {
        importer_.Error(line, "each day must be a JSON object");
      }
    } else if (within == Frame::Day) {
      SetDayMember(line, std::nullopt, std::nullopt, !object);
      if (!object && key_ == "entries") frame = Frame::Entries;
    } else if (within == Frame::Entries) {
      daysBeingRead_.back().list.push_back({line, object, {}, {}});
      if (object) frame = Frame::Entry;
    } else if (within == Frame::Entry) {
      // An object or array given as "text" or "slot" counts as a value of the wrong type and
      // clears the member.
      SetEntryMember(std::nullopt, std::nullopt);
    }
    // Exactly one frame is pushed for each object or array, skipped ones included, because Close
    // pops one for each end.
    frames_.push_back(frame);
    return true;
  }

  bool Close() {
    if (frames_.back() == Frame::Day) {
      days_.push_back(std::move(daysBeingRead_.back()));
      daysBeingRead_.pop_back();
    }
    frames_.pop_back();
    return true;
  }

  Cursor& cursor_;
  std::string_view text_;
  Importer& importer_;
  std::vector<Frame> frames_;
  std::vector<JsonDay> daysBeingRead_;  // a day holds no day, but a skipped value might hold many
  std::vector<JsonDay> days_;
  std::string key_;
  std::string textValue_;
  double numberValue_ = 0;
  const char* begin_ = nullptr;
  int beginLine_ = 1;
  bool failed_ = false;
  bool endedOnNumber_ = false;
};

void AddJsonDay(const JsonDay& day, Importer& importer) {
  if (!day.file) return importer.Error(day.line, "the day has no \"file\"");
  const std::optional<long> dayNumber = Whole(day.day);
  if (day.entries == JsonDay::Entries::Other) return importer.Error(day.entriesLine, "\"entries\" must be an array");
  const std::string* date = day.date ? &*day.date : nullptr;
  const std::string* dateBE = day.dateBE ? &*day.dateBE : nullptr;
  // This first call, without a slot, checks the file, day and dates once and asks for the month to
  // exist, even for a day with no entries. If it fails, the entries are not tried, so a wrong day
  // gives one error and not one per entry.
  if (!importer.Add(day.line, *day.file, dayNumber, std::nullopt, nullptr, date, dateBE) ||
      day.entries != JsonDay::Entries::Array)
    return;
  for (const JsonEntry& entry : day.list) {
    if (!entry.object || !entry.text) {
      importer.Error(entry.line, "each entry needs a \"slot\" and a \"text\"");
      continue;
    }
    const std::optional<long> slot = Whole(entry.slot);
    // As in the CSV reader, an unusable slot goes on as -1, because an absent one would be taken
    // for a request without an entry.
    importer.Add(entry.line, *day.file, dayNumber, slot ? slot : std::optional<long>(-1), &*entry.text);
  }
}

}  // namespace

void ReadImportJson(std::string_view text, Importer& importer) {
  Cursor cursor{text.data(), 1};
  DaysReader reader(cursor, text, importer);
  const char* const end = text.data() + text.size();
  // One value after another: NDJSON, or an array, or both.
  for (;;) {
    // Blank space is skipped here so that Begin sees the true start and line of the value, and so
    // that a line break at the end of the text is not taken for the start of another value.
    while (cursor.at != end && (*cursor.at == ' ' || *cursor.at == '\t' || *cursor.at == '\r' || *cursor.at == '\n')) {
      if (*cursor.at == '\n') ++cursor.line;
      ++cursor.at;
    }
    if (cursor.at == end) break;
    reader.Begin();
    // The final false lets the parser stop after one value and not demand the end of the text,
    // which is what allows several values in a row.
    const bool read = nlohmann::json::sax_parse(CountingIterator(cursor.at, &cursor), CountingIterator(end, &cursor),
                                                &reader, nlohmann::json::input_format_t::json, false);
    if (!read || reader.failed()) return;  // a text that is not JSON imports nothing
    // A number ends where the character after it begins; a digit last means the text ended.
    if (reader.endedOnNumber() && cursor.at != text.data() && (cursor.at[-1] < '0' || cursor.at[-1] > '9')) {
      // Gives back the character the parser took to see that the number was over. In 5{"file":...}
      // the cursor stands behind the brace, and without this step the next value would lose it.
      // The line count is taken back with a line break.
      --cursor.at;
      if (*cursor.at == '\n') --cursor.line;
    }
  }
  for (const JsonDay& day : reader.days()) AddJsonDay(day, importer);
}

// The extension decides first, in any letter case: days.JSON is JSON, and a .csv file is CSV
// whatever it holds. With another extension or none, a first character of { or [ after blanks and
// a byte order mark means JSON.
bool IsJsonInput(const std::string& path, std::string_view text) {
  const std::size_t dot = path.find_last_of('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::size_t first = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
  return extension == "json" || extension == "ndjson" || extension == "jsonl" ||
         (extension != "csv" && first != std::string_view::npos && (text[first] == '{' || text[first] == '['));
}

}  // namespace tool
