/*
 * Saves a day's entries as a JSON import object when they could not be written back, and leaves
 * word of it on the pending error. KeepPass has PassAsImportJson build the object, hands its bytes
 * to platform::KeepAside, and passes both outcomes to set_kept as a short sentence and a fuller
 * log line. The error is only added to, not thrown here, so raising it stays with the caller. Two
 * kinds of quoting are kept apart: AppendJsonString for the file, ShellWord for the command in the
 * log line.
 */
#include "monthlog/pass_rescue.h"

#include <cctype>
#include <string_view>

#include "gfx/charset.h"
#include "platform/dos_file.h"

namespace monthlog {
namespace {

constexpr std::string_view kNoCharacter = "\xEF\xBF\xBD";  // U+FFFD

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A path as one word for a shell.
std::string ShellWord(const std::string& path) {
  // An empty path counts as not plain and comes out as '', still one word.
  bool plain = !path.empty();
  for (const char c : path)
    plain = plain && (std::isalnum(static_cast<unsigned char>(c)) ||
                      std::string_view("/._-+,:@").find(c) != std::string_view::npos);
  if (plain) return path;
  std::string quoted = "'";
  // A single quote cannot stand inside single quotes, so the quoting is closed, the quote escaped
  // and the quoting reopened: a'b gives 'a'\''b'.
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string PassAsImportJson(std::string_view monthFileName, int day, const DayRecord& record) {
  std::string json = "{\"file\":";
  AppendJsonString(json, monthFileName);
  json += ",\"day\":" + std::to_string(day) + ",\"entries\":[";
  bool first = true;
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    const SlotEntry& entry = record.slots[slot - 1];
    const std::string text = gfx::DecodeToUtf8(entry.view());
    if (text.find(kNoCharacter) != std::string::npos) continue;
    // The comma hangs on `first`, not on the slot number, because slot 1 may itself have been
    // skipped.
    if (!first) json += ',';
    first = false;
    json += "{\"slot\":" + std::to_string(slot) + ",\"text\":";
    AppendJsonString(json, text);
    json += '}';
  }
  return json + "]}\n";
}

void KeepPass(platform::RunTimeError& error, std::string_view monthFileName, int day, const DayRecord& record) {
  const std::string json = PassAsImportJson(monthFileName, day, record);
  std::string stem(monthFileName.substr(0, monthFileName.find('.')));
  // FEB2024.DTA and day 5 give the stem "FEB2024-day05-rescued".
  stem += std::string("-day") + (day < 10 ? "0" : "") + std::to_string(day) + "-rescued";
  const platform::KeptAside kept =
      platform::KeepAside(stem, ".json", std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  const std::string what = "the entries of day " + std::to_string(day) + " of " + std::string(monthFileName);
  if (!kept.path) {
    std::string why;
    for (const std::string& refusal : kept.refusals) why += (why.empty() ? "" : "; ") + refusal;
    error.set_kept("The day's entries are lost", "logbook: " + what + " could not be kept anywhere (" + why + ")");
    return;
  }
  const std::string into = kept.currentFolder.empty() ? "FOLDER-OF-THE-MONTH" : ShellWord(kept.currentFolder);
  error.set_kept("The day's entries are kept in " + *kept.path,
                 "logbook: " + what + " are kept in " + *kept.path + "; put them back with: logbook-tool import " +
                     ShellWord(*kept.path) + " --into " + into + " --overwrite");
}

}  // namespace monthlog
