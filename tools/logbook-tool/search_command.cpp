// logbook-tool search: the entries that hold a text, in every month file of a directory.

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "command.h"
#include "gfx/charset.h"
#include "month_data.h"

namespace {

constexpr char kUsage[] =
    "usage: logbook-tool search TEXT [DIR]\n"
    "\n"
    "Prints every entry that holds TEXT, in the month files of DIR (default: the current\n"
    "directory), month by month, one line per entry:\n"
    "\n"
    "  FILE DAY SLOT: ENTRY        for example  JAN1995.DTA 7 06.00-07.59: ...\n"
    "\n"
    "TEXT is UTF-8; it is converted to the log book's code and matched there, byte for\n"
    "byte (so case counts). When standard output is a terminal the matches are shown in\n"
    "bold red.\n"
    "\n"
    "Exit status: 0 when an entry was found, 1 when none was (or the output could not be\n"
    "written), 2 for wrong arguments, a TEXT the log book's code cannot hold, a DIR that\n"
    "cannot be read, or an entry named like a month that could not be read or is no\n"
    "month file at all (a directory, a FIFO, a device, a file larger than a month; it is\n"
    "reported and the other months are searched).\n";

constexpr char kMatchOn[] = "\x1b[1;31m";
constexpr char kMatchOff[] = "\x1b[0m";

int RunSearch(const std::vector<std::string>& args) {
  tool::Arguments parsed = tool::ParseArguments(args, {"--help", "-h"}, {});
  if (parsed.Has("--help") || parsed.Has("-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parsed.error.empty() && (parsed.operands.empty() || parsed.operands.size() > 2))
    parsed.error = "give a TEXT and at most one DIR";
  if (parsed.error.empty() && parsed.operands[0].empty()) parsed.error = "the TEXT is empty";
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "logbook-tool search: %s\n\n%s", parsed.error.c_str(), kUsage);
    return 2;
  }
  tool::Encoded needle = tool::EncodeText(parsed.operands[0], 255);
  if (!needle.error.empty()) {
    std::fprintf(stderr, "logbook-tool search: %s\n", needle.error.c_str());
    return 2;
  }
  const std::string dir = parsed.operands.size() > 1 ? parsed.operands[1] : ".";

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

  const bool highlight = isatty(STDOUT_FILENO) == 1;
  int found = 0;
  bool unreadable = false;
  for (const auto& [year, month, name] : files) {
    const std::string path = dir == "." ? name : dir + "/" + name;
    tool::LoadedMonth loaded = tool::LoadMonthFile(path);
    if (!loaded.error.empty()) {
      if (loaded.refused) std::fprintf(stderr, "logbook-tool search: %s\n", loaded.error.c_str());
      else std::fprintf(stderr, "logbook-tool search: %s: %s\n", path.c_str(), loaded.error.c_str());
      unreadable = true;
      continue;
    }
    for (int day = 1; day <= loaded.days; ++day) {
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const auto text = tool::EntryText(loaded.bytes, day, slot);
        std::string shown;
        std::size_t from = 0;
        bool hit = false;
        for (;;) {
          auto match = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), needle.code.begin(),
                                   needle.code.end());
          if (match == text.end()) break;
          const std::size_t at = static_cast<std::size_t>(match - text.begin());
          shown += gfx::DecodeToUtf8(text.subspan(from, at - from));
          const std::string matched = gfx::DecodeToUtf8(text.subspan(at, needle.code.size()));
          shown += highlight ? kMatchOn + matched + kMatchOff : matched;
          from = at + needle.code.size();
          hit = true;
        }
        if (!hit) continue;
        shown += gfx::DecodeToUtf8(text.subspan(from));
        std::printf("%s %d %s: %s\n", path.c_str(), day, tool::SlotRange(slot).c_str(), shown.c_str());
        ++found;
      }
    }
  }
  // 1 already says that nothing was found.
  if (unreadable) return 2;
  return found > 0 ? 0 : 1;
}

const tool::Registration kRegistration({"search", "find the entries that hold a text", RunSearch});

}  // namespace
