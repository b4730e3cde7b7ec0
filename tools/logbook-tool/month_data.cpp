/*
 * Turns month files into entries that can be read by day and slot, and typed or tabular text into
 * a form the log book can take. Loading runs from the file name, which gives the month and its day
 * count, through the bytes with a pending journal laid over them, to the day records that EntryOf
 * indexes. In the other direction ParseCsv splits a table into fields and EncodeText turns UTF-8
 * into the log book's code. Problems come back as failures or warnings.
 */
#include "month_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "gfx/charset.h"
#include "monthlog/month_journal.h"

namespace tool {

// The canonical name is rebuilt from the parsed key, not copied from the input, so jan1995.dta and
// JAN1995.DTA give the same string.
std::optional<MonthName> ParseMonthName(std::string_view fileName) {
  const std::optional<monthlog::MonthKey> month = monthlog::MonthOfFileName(fileName);
  if (!month) return std::nullopt;
  const gfx::ByteString<130> canonical = monthlog::MonthFileNameOf(*month);
  return MonthName{month->month, month->year, monthlog::DaysIn(*month),
                   std::string(canonical.view().begin(), canonical.view().end())};
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string IsoDate(int year, int month, int day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

static std::string Label(int slot, bool from) {
  gfx::ByteString<130> fromText, toText;
  monthlog::GetSlotLabels(static_cast<std::int16_t>(slot), fromText, toText);
  const auto view = from ? fromText.view() : toText.view();
  return std::string(view.begin(), view.end());
}
std::string SlotFrom(int slot) { return Label(slot, true); }
std::string SlotTo(int slot) { return Label(slot, false); }
std::string SlotRange(int slot) { return SlotFrom(slot) + "-" + SlotTo(slot); }

// The journal is applied to the bytes in memory, and only after a successful read; a failure
// passes through unchanged.
FileBytes ReadMonthBytes(const std::string& path, std::size_t limit) {
  FileBytes file = ReadWholeFile(path, limit);
  if (file.ok())
    monthlog::ApplyPendingJournal(monthlog::PendingJournal(FolderOf(path), BaseName(path)), BaseName(path),
                                  file.value());
  return file;
}

// The name is checked before the file is opened, since the day count comes from it. Odd sizes only
// add warnings, so a partly usable file still loads.
Result<LoadedMonth> LoadMonthFile(const std::string& path) {
  LoadedMonth month;
  std::optional<MonthName> name = ParseMonthName(BaseName(path));
  if (!name) return Failure{"not a month file name (three-letter month code, four-digit year, .DTA: JAN1995.DTA)"};
  month.name = *name;
  FileBytes file = ReadMonthBytes(path);
  if (!file.ok()) {
    const Failure& failure = file.failure();
    // An ordinary read failure goes back as it is; a refused one is reworded with the path and
    // stays marked as refused.
    if (!failure.refused) return failure;
    return Failure{"not a month file: " + path + " is " + failure.message, true};
  }
  const std::vector<std::uint8_t>& bytes = file.value();
  const std::size_t records = bytes.size() / monthlog::kDayRecordBytes;
  if (bytes.size() % monthlog::kDayRecordBytes != 0)
    month.warnings.push_back("the last " + std::to_string(bytes.size() % monthlog::kDayRecordBytes) +
                             " bytes are not a whole day record; left out");
  if (records > static_cast<std::size_t>(month.name.days))
    month.warnings.push_back(std::to_string(records) + " day records, but the month has " +
                             std::to_string(month.name.days) + " days; the records after day " +
                             std::to_string(month.name.days) + " are left out");
  // A JUN file with 31 records draws the warning above and yields at most 30 days. A short file
  // can yield fewer, so loops must stop at days.size(), not name.days.
  month.days = monthlog::ReadDays(bytes, month.name.days);
  return month;
}

// Day and slot are not checked, so the caller must keep both in range. The span points into
// `month`, which must outlive it.
std::span<const std::uint8_t> EntryOf(const LoadedMonth& month, int day, int slot) {
  return month.days[static_cast<std::size_t>(day - 1)].record.slots[static_cast<std::size_t>(slot - 1)].view();
}

std::string CodesWithoutCharacter(std::span<const std::uint8_t> text) {
  std::string lost;
  for (std::uint8_t code : text)
    if (!gfx::UnicodeForCode(code)) lost += (lost.empty() ? "" : ", ") + std::to_string(code);
  return lost;
}

// Converts, reorders, then measures, so the limit counts code bytes: a Thai letter is three bytes
// of UTF-8 but at most one here. Text over the limit is refused, not cut.
Encoded EncodeText(std::string_view utf8, std::size_t limit) {
  // No character takes more than one code byte, so this never runs out of room.
  std::vector<std::uint8_t> encoded(utf8.size());
  const gfx::Utf8Encoding encoding = gfx::EncodeUtf8(utf8, encoded);
  if (encoding.failedAt) {
    const std::size_t at = *encoding.failedAt;
    std::size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80 && end - at < 4) ++end;
    const std::string_view character = utf8.substr(at, end - at);
    std::string shown;
    std::string error;
    // Name the character when it is one, or say the bytes are not UTF-8.
    const unsigned char lead = static_cast<unsigned char>(character[0]);
    // The lead byte tells how many continuation bytes must follow; -1 means it cannot start a
    // character. For E0 B8 81 two follow, and u grows from 0 to 0x38 to 0xE01, shown as U+0E01.
    const int more = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (more >= 0 && static_cast<std::size_t>(more) + 1 == character.size()) {
      char32_t u = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
      for (std::size_t k = 1; k < character.size(); ++k) u = (u << 6) | (character[k] & 0x3F);
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
      const bool printable = u >= 0x20 && u != 0x7F;
      shown = printable   ? "'" + std::string(character) + "' (" + code + ")"
              : u == '\n' ? std::string("a line break (") + code + ")"
                          : code;
      error = (u == '\n' ? "" : "the character ") + shown + " has no code in the log book";
    } else {
      error = "the text is not valid UTF-8";
    }
    // Replaces the message built above, because bytes can have the right length for a character
    // and still be invalid UTF-8.
    if (encoding.malformed) {
      std::string bytes;
      for (char c : character) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", bytes.empty() ? "" : " ", static_cast<unsigned char>(c));
        bytes += hex;
      }
      error = "the text is not valid UTF-8 (the bytes " + bytes + " at byte " + std::to_string(at + 1) + ")";
    }
    return Failure{error};
  }
  encoded.resize(encoding.length);
  encoded = gfx::EditorOrder(encoded);
  if (encoded.size() > limit)
    return Failure{"the text takes " + std::to_string(encoded.size()) +
                   " bytes in the log book's code; an entry holds at most " + std::to_string(limit)};
  return encoded;
}

// Each advance is divided before it is added, so a code with no advance adds no cell.
int TextCells(std::span<const std::uint8_t> code) {
  int cells = 0;
  for (std::uint8_t c : code) cells += gfx::Advance(c) / gfx::kCellWidth;
  return cells;
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The outer loop makes one record per pass, the inner one a field. Line breaks inside quotes
// advance the counter too, so later records still report the right line. An error discards the
// records read so far.
CsvTable ParseCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  std::size_t i = 0;
  int line = 1;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte-order mark some editors add
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    std::string field;
    bool recordDone = false;
    while (!recordDone) {
      field.clear();
      if (i < text.size() && text[i] == '"') {
        const int fieldLine = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            return Failure{"line " + std::to_string(fieldLine) + ": a quoted field is never closed"};
          }
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          return Failure{"line " + std::to_string(line) + ": text after a closing quote"};
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
          if (text[i] == '"') {
            return Failure{"line " + std::to_string(line) + ": a quote inside a field that is not quoted"};
          }
          field += text[i++];
        }
      }
      record.fields.push_back(field);
      // A comma promises another field even at the end of the text: a, gives two fields, the
      // second empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      // CR LF, a lone LF and a lone CR each end the record and count as one line.
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') ++i;
      ++line;
      recordDone = true;
    }
    // A blank line is no record.
    if (!(record.fields.size() == 1 && record.fields[0].empty())) records.push_back(std::move(record));
  }
  return records;
}

// The replace handler puts U+FFFD in place of invalid UTF-8, where the library's default would
// throw.
std::string JsonString(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tool
