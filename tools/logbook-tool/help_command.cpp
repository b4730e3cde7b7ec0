// logbook-tool help-file: lays a UTF-8 help text out in the pages the help viewer reads:
// records of ten 161-byte line slots, each a length byte and the line in the program's
// character code.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <sstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.h"
#include "month_data.h"
#include "gfx/charset.h"

namespace {

constexpr char kDetails[] =
    "Writes the help text as the help file (HELP.VGA): one 1610-byte record per page,\n"
    "ten line slots of 161 bytes each (a length byte, then the line, then zeros).\n"
    "\n"
    "The text is UTF-8, one screen line per line. A line holding only --- ends a page;\n"
    "a page has at most ten lines, and a shorter one is filled with empty lines. Every\n"
    "character must exist in the program's character code (ASCII without the backslash\n"
    "and the backquote, the accented letters typed with Alt, the Thai letters, vowels and\n"
    "tone marks, no Thai digits), and a line may take at most 160 bytes in that code\n"
    "(about 76 cells fit on the screen).\n";

constexpr std::size_t kLinesPerPage = 10;
constexpr std::size_t kLineCapacity = 160;
constexpr std::size_t kSlotBytes = kLineCapacity + 1;
constexpr std::size_t kPageBytes = kLinesPerPage * kSlotBytes;
static_assert(kPageBytes == 1610);
constexpr std::string_view kPageBreak = "---";

using Page = std::array<std::uint8_t, kPageBytes>;

// The character at byte `offset` of a UTF-8 line, for an error message: quoted, or as
// a number when it is a control byte.
std::string CharacterAt(std::string_view line, std::size_t offset) {
  auto lead = static_cast<std::uint8_t>(line[offset]);
  if (lead < 0x20 || lead == 0x7F) return "with the byte value " + std::to_string(lead);
  std::size_t end = offset + 1;
  while (end < line.size() && (static_cast<std::uint8_t>(line[end]) & 0xC0) == 0x80) ++end;
  return "\"" + std::string(line.substr(offset, end - offset)) + "\"";
}

// Which character of the line, counted from 1, starts at byte `offset`.
std::size_t CharacterNumber(std::string_view line, std::size_t offset) {
  std::size_t n = 1;
  for (std::size_t i = 0; i < offset; ++i) n += (static_cast<std::uint8_t>(line[i]) & 0xC0) != 0x80;
  return n;
}

// Reads the text and lays it out; on a refusal prints which line and why.
std::optional<std::vector<Page>> LayOut(const std::string& path, std::istream& in) {
  std::vector<Page> pages;
  Page page{};
  std::size_t linesOnPage = 0;
  bool pageOpen = false;
  std::string line;
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == kPageBreak) {
      pages.push_back(page);
      page = Page{};
      linesOnPage = 0;
      pageOpen = false;
      continue;
    }
    pageOpen = true;
    if (linesOnPage == kLinesPerPage) {
      std::fprintf(stderr,
                   "logbook-tool help-file: %s:%zu: page %zu has more than %zu lines; end it with a "
                   "line holding only %s\n",
                   path.c_str(), number, pages.size() + 1, kLinesPerPage, std::string(kPageBreak).c_str());
      return std::nullopt;
    }
    std::vector<std::uint8_t> code(line.size());
    gfx::Utf8Encoding encoding = gfx::EncodeUtf8(std::string_view(line), std::span<std::uint8_t>(code));
    if (encoding.failedAt) {
      std::fprintf(stderr,
                   "logbook-tool help-file: %s:%zu: character %zu of the line, %s, is not in the "
                   "program's character code\n",
                   path.c_str(), number, CharacterNumber(line, *encoding.failedAt),
                   CharacterAt(line, *encoding.failedAt).c_str());
      return std::nullopt;
    }
    if (encoding.length > kLineCapacity) {
      std::fprintf(stderr,
                   "logbook-tool help-file: %s:%zu: the line takes %zu bytes in the program's code; "
                   "at most %zu fit\n",
                   path.c_str(), number, encoding.length, kLineCapacity);
      return std::nullopt;
    }
    std::uint8_t* slot = page.data() + linesOnPage * kSlotBytes;
    slot[0] = static_cast<std::uint8_t>(encoding.length);
    std::copy_n(code.begin(), encoding.length, slot + 1);
    ++linesOnPage;
  }
  // A page break at the very end starts no empty page.
  if (pageOpen) pages.push_back(page);
  return pages;
}

int Help(const std::string& input, const std::string& output) {
  // A help text of a thousand pages is far below this.
  constexpr std::size_t kLargestText = std::size_t{4} << 20;
  tool::FileBytes text = tool::ReadWholeFile(input, kLargestText);
  if (!text.ok()) {
    std::fprintf(stderr, "logbook-tool help-file: cannot read %s: %s\n", input.c_str(), text.message().c_str());
    return 1;
  }
  std::istringstream in(std::string(text.value().begin(), text.value().end()));
  std::optional<std::vector<Page>> pages = LayOut(input, in);
  if (!pages) return 1;
  std::vector<std::uint8_t> bytes;
  for (const Page& page : *pages) bytes.insert(bytes.end(), page.begin(), page.end());
  if (tool::Status written = tool::WriteFileAtomically(output, bytes); !written.ok()) {
    std::fprintf(stderr, "logbook-tool help-file: cannot write %s: %s\n", output.c_str(), written.message().c_str());
    return 1;
  }
  return 0;
}

std::function<int()> DefineHelp(CLI::App& app) {
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  app.add_option("TEXT.txt", files->first, "the help text, UTF-8")->required();
  app.add_option("OUTPUT.VGA", files->second, "the help file to write")->required();
  app.footer(kDetails);
  return [files] { return Help(files->first, files->second); };
}

const tool::Registration kRegistration("help-file", "build the help file (HELP.VGA) from a UTF-8 help text",
                                       DefineHelp);

}  // namespace
