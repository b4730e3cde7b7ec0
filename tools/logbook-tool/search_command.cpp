// logbook-tool search: the entries that hold a text, in every month file of a directory.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <functional>
#include <locale>
#include <memory>
#include <optional>
#include <regex>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#include "colour.h"
#include "command.h"
#include "gfx/charset.h"
#include "month_data.h"

namespace {

constexpr char kDetails[] =
    "Prints every entry that holds TEXT, in the month files of DIR (default: the current\n"
    "directory), month by month, one line per entry: the month file, the day, the slot\n"
    "and its times, and the entry:\n"
    "\n"
    "  JAN1995.DTA day 7 slot 1 06.00-07.59: ...\n"
    "\n"
    "TEXT is matched as people type it: Latin letters without regard to case (a matches\n"
    "A, é matches É) unless --case is given, and Thai digits (๐-๙) as the ASCII digits the\n"
    "log book stores. With --regex TEXT is a regular expression (ECMAScript syntax) over\n"
    "the entry's text in UTF-8, where . is one character. The matches are shown in bold\n"
    "red when standard output is a terminal, NO_COLOR is not set and TERM is not dumb\n"
    "(--color=auto, the default), always with --color=always, never with --color=never.\n"
    "\n"
    "Exit status: 0 when an entry was found, 1 when none was (or the output could not be\n"
    "written), 2 for wrong arguments, a TEXT the log book's code cannot hold, a regular\n"
    "expression that is not one, a DIR that cannot be read, or an entry named like a\n"
    "month that could not be read or is no month file at all (a directory, a FIFO, a\n"
    "device, a file larger than a month; it is reported and the other months are\n"
    "searched).\n";

constexpr char kMatchOn[] = "\x1b[1;31m";
constexpr char kMatchOff[] = "\x1b[0m";

// The Latin letters of the code in one case: A-Z and the three capitals typed with Alt.
std::uint8_t Folded(std::uint8_t code) {
  if (code >= 'A' && code <= 'Z') return static_cast<std::uint8_t>(code + 32);
  switch (code) {
    case 128: return 135;  // Ç ç
    case 143: return 138;  // È è
    case 144: return 130;  // É é
    default: return code;
  }
}

// Thai digits have no code; the log book's keyboard types ASCII digits in their place.
std::string WithAsciiDigits(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // U+0E50-U+0E59 are E0 B9 90 - E0 B9 99.
    if (utf8.substr(i, 2) == "\xE0\xB9" && i + 2 < utf8.size()) {
      const auto last = static_cast<unsigned char>(utf8[i + 2]);
      if (last >= 0x90 && last <= 0x99) {
        out += static_cast<char>('0' + (last - 0x90));
        i += 2;
        continue;
      }
    }
    out += utf8[i];
  }
  return out;
}

bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int more = lead < 0x80 ? 0 : (lead >> 5) == 6 ? 1 : (lead >> 4) == 14 ? 2 : (lead >> 3) == 30 ? 3 : -1;
    if (more < 0 || text.size() - i <= static_cast<std::size_t>(more)) return false;
    char32_t u = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k <= more; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return false;
      u = (u << 6) | (next & 0x3F);
    }
    if ((more == 1 && u < 0x80) || (more == 2 && u < 0x800) || (more == 3 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF))
      return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

// Valid UTF-8 as UTF-32 (wchar_t is 32 bits here).
std::wstring Wide(std::string_view utf8) {
  std::wstring out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    char32_t u = more == 0 ? lead : more == 1 ? lead & 0x1F : more == 2 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k <= more && i + k < utf8.size(); ++k) u = (u << 6) | (utf8[i + k] & 0x3F);
    out += static_cast<wchar_t>(u);
    i += static_cast<std::size_t>(more) + 1;
  }
  return out;
}

std::string Utf8(std::wstring_view wide) {
  std::string out;
  for (wchar_t w : wide) {
    const auto u = static_cast<char32_t>(w);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (u >> 18));
      out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

class Matcher {
 public:
  virtual ~Matcher() = default;
  // The entry shown with its matches marked by `on` and `off`; nothing when it has none.
  virtual std::optional<std::string> Show(std::span<const std::uint8_t> entry, std::string_view on,
                                          std::string_view off) const = 0;
};

// A text, matched in the log book's code.
class TextMatcher : public Matcher {
 public:
  TextMatcher(std::vector<std::uint8_t> needle, bool caseMatters)
      : caseMatters_(caseMatters), needle_(std::move(needle)) {
    if (!caseMatters_) std::ranges::transform(needle_, needle_.begin(), Folded);
  }
  std::optional<std::string> Show(std::span<const std::uint8_t> entry, std::string_view on,
                                  std::string_view off) const override {
    std::vector<std::uint8_t> text(entry.begin(), entry.end());
    if (!caseMatters_) std::ranges::transform(text, text.begin(), Folded);
    std::string shown;
    std::size_t from = 0;
    bool hit = false;
    for (;;) {
      auto match =
          std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle_.begin(), needle_.end());
      if (match == text.end()) break;
      const std::size_t at = static_cast<std::size_t>(match - text.begin());
      shown += gfx::DecodeToUtf8(entry.subspan(from, at - from));
      shown += std::string(on) + gfx::DecodeToUtf8(entry.subspan(at, needle_.size())) + std::string(off);
      from = at + needle_.size();
      hit = true;
    }
    if (!hit) return std::nullopt;
    return shown + gfx::DecodeToUtf8(entry.subspan(from));
  }

 private:
  bool caseMatters_;
  std::vector<std::uint8_t> needle_;
};

// A regular expression over the entry's characters.
class RegexMatcher : public Matcher {
 public:
  explicit RegexMatcher(std::wregex regex) : regex_(std::move(regex)) {}
  std::optional<std::string> Show(std::span<const std::uint8_t> entry, std::string_view on,
                                  std::string_view off) const override {
    const std::wstring text = Wide(gfx::DecodeToUtf8(entry));
    std::string shown;
    std::size_t from = 0;
    bool hit = false;
    for (auto it = std::wsregex_iterator(text.begin(), text.end(), regex_); it != std::wsregex_iterator(); ++it) {
      const auto at = static_cast<std::size_t>(it->position());
      const auto length = static_cast<std::size_t>(it->length());
      hit = true;
      if (length == 0) continue;  // an empty match marks nothing
      shown += Utf8(std::wstring_view(text).substr(from, at - from));
      shown += std::string(on) + Utf8(std::wstring_view(text).substr(at, length)) + std::string(off);
      from = at + length;
    }
    if (!hit) return std::nullopt;
    return shown + Utf8(std::wstring_view(text).substr(from));
  }

 private:
  std::wregex regex_;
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
  const std::string query = WithAsciiDigits(options.text);
  std::unique_ptr<Matcher> matcher;
  if (options.regex) {
    if (!ValidUtf8(query)) {
      std::fprintf(stderr, "logbook-tool search: the regular expression is not valid UTF-8\n");
      return 2;
    }
    try {
      std::wregex regex;
      // The letters of every script fold as Unicode folds them, where the system has it.
      try {
        regex.imbue(std::locale("C.UTF-8"));
      } catch (const std::runtime_error&) {
      }
      auto flags = std::regex_constants::ECMAScript;
      if (!caseMatters) flags |= std::regex_constants::icase;
      regex.assign(Wide(query), flags);
      matcher = std::make_unique<RegexMatcher>(std::move(regex));
    } catch (const std::regex_error& error) {
      std::fprintf(stderr, "logbook-tool search: not a regular expression: %s\n", error.what());
      return 2;
    }
  } else {
    tool::Encoded needle = tool::EncodeText(query, 255);
    if (!needle.ok()) {
      std::fprintf(stderr, "logbook-tool search: %s\n", needle.message().c_str());
      return 2;
    }
    matcher = std::make_unique<TextMatcher>(std::move(needle.value()), caseMatters);
  }
  const std::string& dir = options.dir;

  DIR* d = opendir(dir.c_str());
  if (!d) {
    std::fprintf(stderr, "logbook-tool search: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  // Month files in the order of the calendar.
  std::vector<std::tuple<int, int, std::string>> files;
  while (dirent* e = readdir(d)) {
    if (std::optional<tool::MonthName> name = tool::ParseMonthName(e->d_name))
      files.emplace_back(name->year, name->month, e->d_name);
  }
  closedir(d);
  std::sort(files.begin(), files.end());

  const bool highlight =
      tool::UseColour(options.colour, isatty(STDOUT_FILENO) == 1, std::getenv("NO_COLOR"), std::getenv("TERM"));
  const std::string_view on = highlight ? kMatchOn : "", off = highlight ? kMatchOff : "";
  int found = 0;
  bool unreadable = false;
  for (const auto& [year, month, name] : files) {
    const std::string path = dir == "." ? name : dir + "/" + name;
    tool::Result<tool::LoadedMonth> loaded = tool::LoadMonthFile(path);
    if (!loaded.ok()) {
      if (loaded.failure().refused)
        std::fprintf(stderr, "logbook-tool search: %s\n", loaded.message().c_str());
      else
        std::fprintf(stderr, "logbook-tool search: %s: %s\n", path.c_str(), loaded.message().c_str());
      unreadable = true;
      continue;
    }
    const tool::LoadedMonth& file = loaded.value();
    for (int day = 1; day <= file.days; ++day) {
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const auto text = tool::EntryText(file.bytes, day, slot);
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
  auto options = std::make_shared<SearchOptions>();
  app.add_option("TEXT", options->text, "what to look for")->required();
  app.add_option("DIR", options->dir, "the folder of the month files (default: the current one)");
  app.add_flag("--case", options->caseMatters, "Latin letters match only in the same case");
  app.add_flag("--regex", options->regex, "TEXT is a regular expression");
  app.add_option("--color", options->colour, "colour the matches: auto (the default), always or never")
      ->type_name("auto|always|never")
      ->check([](const std::string& when) {
        return when == "auto" || when == "always" || when == "never" ? "" : "takes auto, always or never, not " + when;
      });
  app.footer(kDetails);
  return [options] { return Search(*options); };
}

const tool::Registration kRegistration("search", "find the entries that hold a text", DefineSearch);

}  // namespace
