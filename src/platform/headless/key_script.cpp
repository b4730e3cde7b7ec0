/*
 * Turns the text of a key script into a list of keys, waits and shots in one pass. Parse takes
 * plain characters itself and hands each "<" to ParseBracket; both append to items_ and move pos_
 * past what they have read. The first mistake throws a ScriptError, so a caller never gets a
 * partial list.
 */
#include "platform/headless/key_script.h"

#include <charconv>

#include "platform/headless/bios_keys.h"

namespace platform::headless {
namespace {

// A longer wait is a slip (a wrapped number, a stray digit): the run would sit in it
// until killed.
constexpr std::uint32_t kLongestWaitMs = 24u * 60 * 60 * 1000;

// No slash is allowed, so a shot's name cannot reach into another folder.
bool ShotNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// Holds views only, so the text and source must outlive it. It serves for one Parse, which moves
// the items out.
class Parser {
 public:
  Parser(std::string_view text, std::string_view source) : text_(text), source_(source) {}

  std::vector<ScriptItem> Parse() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // a byte-order mark is no key
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // Line breaks type nothing, so Enter has to be written as <Enter>. Only '\n' counts a line,
      // which keeps the numbers right for CRLF files too.
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (c == '\r') {
        ++pos_;
      } else if (c == '<') {
        ParseBracket();
      } else if (auto key = KeyForCharacter(c)) {
        items_.push_back(ScriptItem{ScriptItem::Kind::Key, *key, 0, {}});
        ++pos_;
      } else {
        Fail("a character that is no key of a US keyboard", CharacterAt(pos_));
      }
    }
    return std::move(items_);
  }

 private:
  [[noreturn]] void Fail(std::string_view what, std::string_view token) const {
    throw ScriptError(std::string(source_) + ":" + std::to_string(line_) + ": " + std::string(what) + ": \"" +
                      std::string(token) + "\"");
  }

  // The whole UTF-8 sequence starting at `at`, so the message shows the character.
  std::string_view CharacterAt(std::size_t at) const {
    std::size_t end = at + 1;
    while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) ++end;
    return text_.substr(at, end - at);
  }

  void ParseBracket() {
    // Tested before the search for ">", so "<<Enter>" types seven keys: "<", the five letters and
    // ">".
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '<') {
      items_.push_back(ScriptItem{ScriptItem::Kind::Key, *KeyForCharacter('<'), 0, {}});
      pos_ += 2;
      return;
    }
    // The search stops at the end of the line, so a forgotten ">" is reported there instead of
    // pairing with one further down.
    std::size_t close = text_.find_first_of(">\n", pos_);
    if (close == std::string_view::npos || text_[close] != '>') {
      std::size_t lineEnd = text_.find('\n', pos_);
      Fail("a \"<\" without its \">\" (type \"<<\" for the key \"<\")",
           text_.substr(pos_, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - pos_));
    }
    std::string_view token = text_.substr(pos_, close + 1 - pos_);
    std::string_view inner = token.substr(1, token.size() - 2);
    pos_ = close + 1;
    if (inner.starts_with("wait ")) {
      std::string_view digits = inner.substr(5);
      std::uint32_t ms = 0;
      auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
      // from_chars stops at the first character that does not fit, so the end must be checked as
      // well: "5s" would otherwise pass as 5. A sign, a blank or a number beyond 32 bits fails
      // too.
      if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        Fail("<wait MS> takes a whole number of milliseconds", token);
      if (ms > kLongestWaitMs) Fail("<wait MS> waits at most a day (86400000 ms)", token);
      items_.push_back(ScriptItem{ScriptItem::Kind::Wait, {}, ms, {}});
    } else if (inner.starts_with("shot ")) {
      std::string_view name = inner.substr(5);
      // Refusing a leading dot rules out "." and ".." as well as hidden files.
      bool good = !name.empty() && name[0] != '.';
      for (char c : name) good = good && ShotNameCharacter(c);
      if (!good) Fail("<shot NAME> takes a name of letters, digits, '-', '_' and '.'", token);
      items_.push_back(ScriptItem{ScriptItem::Kind::Shot, {}, 0, std::string(name)});
    } else if (auto key = KeyForName(inner)) {
      items_.push_back(ScriptItem{ScriptItem::Kind::Key, *key, 0, {}});
    } else {
      Fail("unknown key name", token);
    }
  }

  std::string_view text_;
  std::string_view source_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::vector<ScriptItem> items_;
};

}  // namespace

std::vector<ScriptItem> ParseKeyScript(std::string_view text, std::string_view source) {
  return Parser(text, source).Parse();
}

}  // namespace platform::headless
