// logbook-tool search: the entries that hold a text, in every month file of a directory.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <re2/re2.h>

#include "colour.h"
#include "command.h"
#include "gfx/charset.h"
#include "month_data.h"
#include "monthlog/month_folder.h"

namespace {

// Looks for a text or a regular expression in the entries of each month file in a folder and
// prints one line per entry that matches. Search prepares the query, builds one of two matchers
// behind a common interface, then walks files, days and slots and lets the matcher both decide and
// format the entry. Plain text is compared in the log book's own code, a regular expression over
// the entry decoded to UTF-8. A month that cannot be loaded is reported and skipped, but it
// settles the exit status at the end.
constexpr char kDetails[] =
    "Prints every entry that holds TEXT, in the month files of DIR (default: the current\n"
    "directory), month by month, one line per entry: the month file, the day, the slot\n"
    "and its times, and the entry:\n"
    "\n"
    "  JAN1995.DTA day 7 slot 1 06.00-07.59: ...\n"
    "\n"
    "TEXT is matched as people type it: Latin letters without regard to case (a matches\n"
    "A, é matches É) unless --case is given, and Thai digits (๐-๙) as the ASCII digits the\n"
    "log book stores. Thai is matched as it reads: marks typed in another order that\n"
    "looks the same (a tone mark before the vowel above, NIKHAHIT and SARA AA for SARA AM)\n"
    "match, and entries are printed in the order Unicode writes them. A capital the log\n"
    "book has no code for matches its small letter. With --regex TEXT is a regular\n"
    "expression in RE2 syntax (no backreferences or lookaround; it runs in time linear in\n"
    "the entry) over the entry's text in UTF-8, where . is one character. The matches are\n"
    "shown in bold red when standard output is a terminal, NO_COLOR is not set and TERM\n"
    "is not dumb (--color=auto, the default), always with --color=always, never with\n"
    "--color=never.\n"
    "\n"
    "Exit status: 0 when an entry was found, 1 when none was (or the output could not be\n"
    "written), 2 for wrong arguments, a TEXT the log book's code cannot hold, a regular\n"
    "expression that is not one, a DIR that cannot be read, or an entry named like a\n"
    "month that could not be read or is no month file at all (a directory, a FIFO, a\n"
    "device, a file larger than a month; it is reported and the other months are\n"
    "searched).\n";

// Terminal sequences for bold red and for resetting all attributes; Search uses empty strings in
// their place when nothing is to be highlighted.
constexpr char kMatchOn[] = "\x1b[1;31m";
constexpr char kMatchOff[] = "\x1b[0m";

// Thai digits have no code; the log book's keyboard types ASCII digits in their place.
std::string WithAsciiDigits(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // U+0E50-U+0E59 are E0 B9 90 - E0 B9 99.
    if (utf8.substr(i, 2) == "\xE0\xB9" && i + 2 < utf8.size()) {
      const auto last = static_cast<unsigned char>(utf8[i + 2]);
      // Other characters that begin with E0 B9, such as the tone marks, fall outside this range
      // and are copied byte by byte below.
      if (last >= 0x90 && last <= 0x99) {
        // For E0 B9 93 this is '0' + 3, the digit "3".
        out += static_cast<char>('0' + (last - 0x90));
        // Together with the loop's own step this passes all three bytes of the digit.
        i += 2;
        continue;
      }
    }
    out += utf8[i];
  }
  return out;
}

// Strict check that walks the text one sequence at a time: the lead byte gives the length, the
// value is put together from the following bytes, and then values that the length or Unicode does
// not allow are rejected. Empty text is valid.
bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The shifts compare the lead's marker bits: C3 >> 5 is 6, so one byte follows. A stray
    // continuation byte, or a lead from F8 up, fits no pattern and gives -1.
    const int more = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    // The bytes left include the lead itself, so there must be more than `more` of them: a lone C3
    // at the end leaves 1, which is not enough.
    if (more < 0 || text.size() - i <= static_cast<std::size_t>(more)) return false;
    char32_t u = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      u = (u << 6) | (next & 0x3F);
    }
    // Refuses values written longer than needed (C0 80 gives 0, which belongs in one byte), values
    // past U+10FFFF and the surrogates.
    if ((more == 1 && u < 0x80) || (more == 2 && u < 0x800) || (more == 3 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// Valid UTF-8 as UTF-32.
std::u32string Wide(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // Reads the length from the lead byte alone and would take a stray continuation byte for a
    // two-byte lead, so the caller has to check the text with ValidUtf8 first.
    const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t u = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
    // The bound on i + k keeps a sequence cut off at the end from being read past the text.
    for (int k = 1; k <= more && i + k < utf8.size(); ++k) u = (u << 6) | (utf8[i + k] & 0x3F);
    out += u;
    i += static_cast<std::size_t>(more) + 1;
  }
  return out;
}

// The way back from Wide, one character at a time.
std::string Utf8(std::u32string_view wide) {
  std::string out;
  for (const char32_t u : wide) gfx::AppendUtf8(out, u);
  return out;
}

// Capitals the code lacks (Ë, Ü, À) as their small letters, where the code has those:
// a search that ignores case finds the small letters the entries hold.
std::string WithCodedSmallLetters(std::string_view utf8) {
  if (!ValidUtf8(utf8)) return std::string(utf8);  // the encoder says what is wrong
  std::u32string text = Wide(utf8);
  // A letter changes only when it has no code itself and its small form has one. A character with
  // neither stays as it is, so that the encoder can refuse what was really typed.
  for (char32_t& u : text)
    if (!gfx::CodeForUnicode(u) && gfx::CodeForUnicode(gfx::SmallLatinLetter(u))) u = gfx::SmallLatinLetter(u);
  return Utf8(text);
}

// One matcher serves the whole search; Show is const and keeps nothing from one entry to the next.
class Matcher {
 public:
  virtual ~Matcher() = default;
  // The entry shown with its matches marked by `on` and `off`; nothing when it has none.
  virtual std::optional<std::string> Show(std::span<const std::uint8_t> entry, std::string_view on,
                                          std::string_view off) const = 0;
};

// A text, matched in the log book's code as it is written.
class TextMatcher : public Matcher {
 public:
  // Comparable reads caseMatters_ while needle_ is being initialised, so caseMatters_ has to stay
  // declared before needle_. The needle must not be empty: it would match at the same place again
  // and again.
  TextMatcher(std::span<const std::uint8_t> needle, bool caseMatters)
      : caseMatters_(caseMatters), needle_(Comparable(needle)) {}
  std::optional<std::string> Show(std::span<const std::uint8_t> entry, std::string_view on,
                                  std::string_view off) const override {
    // Matches are looked for in `text` but cut out of `written`, so that the entry is shown in its
    // own case. This needs equal offsets in both: folding replaces byte for byte, and putting an
    // already ordered entry in order again must change nothing.
    const std::vector<std::uint8_t> written = gfx::WrittenOrder(entry);
    const std::vector<std::uint8_t> text = Comparable(written);
    const std::span<const std::uint8_t> shownBytes(written);
    std::string shown;
    std::size_t from = 0;
    bool hit = false;
    // Each round takes the next match at or after `from`, adds the unmarked stretch before it and
    // the marked match, and goes on behind it. Matches therefore do not overlap: "aa" in "aaa" is
    // marked once.
    for (;;) {
      auto match =
          std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle_.begin(), needle_.end());
      if (match == text.end()) break;
      const std::size_t at = static_cast<std::size_t>(match - text.begin());
      shown += gfx::DecodeToUtf8(shownBytes.subspan(from, at - from));
      shown += std::string(on) + gfx::DecodeToUtf8(shownBytes.subspan(at, needle_.size())) + std::string(off);
      from = at + needle_.size();
      hit = true;
    }
    if (!hit) return std::nullopt;
    return shown + gfx::DecodeToUtf8(shownBytes.subspan(from));
  }

 private:
  // The needle and the entries must both go through this, or marks typed in another order and
  // letters of another case would not meet.
  std::vector<std::uint8_t> Comparable(std::span<const std::uint8_t> code) const {
    std::vector<std::uint8_t> text = gfx::WrittenOrder(code);
    if (!caseMatters_) std::ranges::transform(text, text.begin(), gfx::FoldLatinCase);
    return text;
  }
  bool caseMatters_;
  std::vector<std::uint8_t> needle_;
};

// A regular expression over the entry's characters.
class RegexMatcher : public Matcher {
 public:
  explicit RegexMatcher(std::unique_ptr<re2::RE2> regex) : regex_(std::move(regex)) {}
  std::optional<std::string> Show(std::span<const std::uint8_t> entry, std::string_view on,
                                  std::string_view off) const override {
    const std::string text = gfx::DecodeToUtf8(entry);
    std::string shown;
    std::size_t from = 0;  // shown up to here
    std::size_t at = 0;    // where the next match is looked for
    bool hit = false;
    re2::StringPiece match;
    // The whole text is passed with a start offset instead of a cut-off tail, so ^ and \b still
    // see what comes before. A start equal to the size is allowed, so that an expression such as $
    // can match at the very end.
    while (at <= text.size() && regex_->Match(text, at, text.size(), re2::RE2::UNANCHORED, &match, 1)) {
      hit = true;
      // The match points into `text`, so the difference is a byte offset, not a count of
      // characters.
      const auto start = static_cast<std::size_t>(match.data() - text.data());
      const std::size_t end = start + match.size();
      // Only `at` moves on here; `from` stays, so the characters passed over are shown with the
      // next piece. For x* on "abc" the empty matches at 0 to 3 end the loop with `at` at 4, and
      // the entry counts as found with nothing marked.
      if (match.empty()) {
        // An empty match marks nothing; the next look starts a character on.
        at = start + 1;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
        continue;
      }
      shown += text.substr(from, start - from) + std::string(on) + text.substr(start, match.size()) + std::string(off);
      // A match that is not empty moves both past its end, so the loop always gets further.
      from = at = end;
    }
    if (!hit) return std::nullopt;
    return shown + text.substr(from);
  }

 private:
  std::unique_ptr<re2::RE2> regex_;
};

struct SearchOptions {
  std::string text;
  std::string dir = ".";
  bool caseMatters = false;
  bool regex = false;
  std::string colour = "auto";
};

int Search(const SearchOptions& options) {
  if (options.text.empty()) {
    std::fprintf(stderr, "logbook-tool search: the TEXT is empty\n");
    return 2;
  }
  const bool caseMatters = options.caseMatters;
  // Done before the two kinds of search part, so it serves expressions too: [๐-๙] becomes [0-9].
  const std::string query = WithAsciiDigits(options.text);
  std::unique_ptr<Matcher> matcher;
  if (options.regex) {
    if (!ValidUtf8(query)) {
      std::fprintf(stderr, "logbook-tool search: the regular expression is not valid UTF-8\n");
      return 2;
    }
    re2::RE2::Options settings;
    settings.set_encoding(re2::RE2::Options::EncodingUTF8);
    settings.set_case_sensitive(caseMatters);
    // RE2 would otherwise log a bad expression itself, beside the message printed below.
    settings.set_log_errors(false);
    auto regex = std::make_unique<re2::RE2>(query, settings);
    if (!regex->ok()) {
      std::fprintf(stderr, "logbook-tool search: not a regular expression: %s\n", regex->error().c_str());
      return 2;
    }
    matcher = std::make_unique<RegexMatcher>(std::move(regex));
  } else {
    // With --case a capital that has no code is left for the encoder to refuse, since searching
    // for its small letter would ignore the case asked for.
    tool::Encoded needle = tool::EncodeText(caseMatters ? query : WithCodedSmallLetters(query), 255);
    if (!needle.ok()) {
      std::fprintf(stderr, "logbook-tool search: %s\n", needle.message().c_str());
      return 2;
    }
    matcher = std::make_unique<TextMatcher>(needle.value(), caseMatters);
  }
  const std::string& dir = options.dir;
  // Month files in the order of the calendar, and what bears their names but is none,
  // which its reader refuses below.
  const std::optional<std::vector<monthlog::MonthFileEntry>> files = monthlog::MonthEntriesIn(dir);
  if (!files) {
    std::fprintf(stderr, "logbook-tool search: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }

  const bool highlight =
      tool::UseColour(options.colour, isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"), std::getenv("TERM"));
  const std::string_view on = highlight ? kMatchOn : "", off = highlight ? kMatchOff : "";
  int found = 0;
  bool unreadable = false;
  for (const monthlog::MonthFileEntry& entry : *files) {
    // The current folder adds no prefix, so the lines show "JAN1995.DTA" and not "./JAN1995.DTA".
    const std::string path = dir == "." ? entry.name : dir + "/" + entry.name;
    tool::Result<tool::LoadedMonth> loaded = tool::LoadMonthFile(path);
    if (!loaded.ok()) {
      if (loaded.failure().refused)
        std::fprintf(stderr, "logbook-tool search: %s\n", loaded.message().c_str());
      else
        std::fprintf(stderr, "logbook-tool search: %s: %s\n", path.c_str(), loaded.message().c_str());
      // Remembered until the end, so that the remaining months are still searched.
      unreadable = true;
      continue;
    }
    const tool::LoadedMonth& file = loaded.value();
    for (int day = 1; day <= static_cast<int>(file.days.size()); ++day) {
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const auto text = tool::EntryOf(file, day, slot);
        if (text.empty()) continue;
        std::optional<std::string> shown = matcher->Show(text, on, off);
        if (!shown) continue;
        std::printf("%s day %d slot %d %s: %s\n", path.c_str(), day, slot, tool::SlotRange(slot).c_str(),
                    shown->c_str());
        ++found;
      }
    }
  }
  // 1 already says that nothing was found.
  if (unreadable) return 2;
  return found > 0 ? 0 : 1;
}

std::function<int()> DefineSearch(CLI::App& app) {
  // Held by the returned lambda as well, since the parser writes to these fields only after this
  // function has ended.
  auto options = std::make_shared<SearchOptions>();
  app.add_option("TEXT", options->text, "what to look for")->required();
  app.add_option("DIR", options->dir, "the folder of the month files (default: the current one)");
  app.add_flag("--case", options->caseMatters, "Latin letters match only in the same case");
  app.add_flag("--regex", options->regex, "TEXT is a regular expression");
  app.add_option("--color", options->colour, "colour the matches: auto (the default), always or never")
      ->type_name("auto|always|never")
      ->check([](const std::string& when) {
        // An empty string accepts the value; other text is the parser's error message.
        return when == "auto" || when == "always" || when == "never" ? "" : "takes auto, always or never, not " + when;
      });
  app.footer(kDetails);
  return [options] { return Search(*options); };
}

const tool::Registration kRegistration("search", "find the entries that hold a text", DefineSearch);

}  // namespace
