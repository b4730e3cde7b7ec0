/*
 * Answers DOS searches, free-space and drive queries from the Linux current directory. FindFirst
 * checks the pattern, reads the directory once and stores each match in the caller's SearchRec; it
 * then hands over the first through FindNext, which walks the stored list. A search therefore
 * keeps its results when files are created or erased midway, and several searches can run side by
 * side. Pattern and file name are both turned into 11-character templates before they are
 * compared.
 */
#include "platform/dos_dir.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "platform/dos_names.h"
#include "platform/machine.h"

namespace platform {
namespace {

constexpr std::int64_t kMostFreeBytes = std::numeric_limits<std::int32_t>::max();

using Template = std::array<char, 11>;

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// A name or a wildcard as DOS compares them: eight name and three extension
// characters, blank-padded; '*' fills the rest of its part with '?'.
Template TemplateOf(std::string_view text) {
  Template result;
  result.fill(' ');
  std::size_t dot = text.find('.');
  std::string_view parts[2] = {text.substr(0, dot),
                               dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1)};
  const std::size_t offsets[2] = {0, 8};
  const std::size_t widths[2] = {8, 3};
  for (int p = 0; p < 2; ++p) {
    for (std::size_t i = 0; i < widths[p] && i < parts[p].size(); ++i) {
      if (parts[p][i] == '*') {
        std::fill(result.begin() + static_cast<long>(offsets[p] + i),
                  result.begin() + static_cast<long>(offsets[p] + widths[p]), '?');
        break;
      }
      result[offsets[p] + i] = Upper(parts[p][i]);
    }
  }
  return result;
}

// A '?' also matches the blank padding, so "A?.TXT" finds A.TXT.
bool Matches(const Template& wildcard, const Template& name) {
  for (std::size_t i = 0; i < wildcard.size(); ++i) {
    if (wildcard[i] != '?' && wildcard[i] != name[i]) return false;
  }
  return true;
}

std::uint32_t PackedDosTime(time_t when) {
  struct tm local {};
  localtime_r(&when, &local);
  int year = local.tm_year + 1900;
  if (year < 1980) return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00, DOS's first day
  // The year has seven bits, so 1980 + 127 is the last that fits. As an example, 2024-03-15
  // 10:30:20 packs to 0x586F for the date and 0x53CA for the time; seconds are halved to fit five
  // bits.
  if (year > 2107) year = 2107;
  auto date = static_cast<std::uint32_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  auto clock = static_cast<std::uint32_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  return date << 16 | clock;
}

// Assigns only the DirEntry part, so the list and the position survive; the caller must have
// checked next against the size.
void Take(SearchRec& search) { static_cast<DirEntry&>(search) = search.remaining[search.next++]; }

}  // namespace

int FindFirst(std::string_view pattern, std::uint8_t attribute_mask, SearchRec& search) {
  // Cleared before the pattern is checked, so FindNext after a refused search reports no more
  // files instead of old matches.
  search.remaining.clear();
  search.next = 0;
  if (pattern.size() >= 2 && pattern[1] == ':') {
    if (Upper(pattern[0]) != 'C') return 3;
    pattern.remove_prefix(2);
  }
  std::size_t lastSlash = pattern.rfind('\\');
  if (lastSlash != std::string_view::npos) {
    // Only the root of C:, which is the current directory, can be searched.
    if (lastSlash != 0) return 3;
    pattern.remove_prefix(1);
  }
  if (pattern.find_first_of("/:") != std::string_view::npos) return 3;
  if (pattern.empty()) return kNoMoreFiles;
  const Template wildcard = TemplateOf(pattern);

  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("."), closedir);
  if (!dir) return 3;
  while (const dirent* entry = readdir(dir.get())) {
    auto shortName = dos_names::ShortNameOf(entry->d_name);
    if (!shortName || !Matches(wildcard, TemplateOf(*shortName))) continue;
    struct stat info {};
    // stat follows links: a link shows its target's type, size and time, and one that leads
    // nowhere is left out.
    if (stat(entry->d_name, &info) != 0) continue;
    DirEntry found;
    if (S_ISDIR(info.st_mode)) {
      if ((attribute_mask & kAttrDirectory) == 0) continue;
      found.attr = kAttrDirectory;
    } else if (S_ISREG(info.st_mode)) {
      found.attr = kAttrArchive;
      if ((info.st_mode & S_IWUSR) == 0) found.attr |= kAttrReadOnly;
    } else {
      continue;
    }
    found.time = PackedDosTime(info.st_mtime);
    found.size =
        static_cast<std::uint32_t>(std::min<std::int64_t>(info.st_size, std::numeric_limits<std::uint32_t>::max()));
    found.name = std::move(*shortName);
    search.remaining.push_back(std::move(found));
  }
  return FindNext(search);
}

int FindNext(SearchRec& search) {
  if (search.next >= search.remaining.size()) return kNoMoreFiles;
  Take(search);
  return 0;
}

std::optional<std::int64_t> DiskFree(int drive) {
  if (drive != 0 && drive != 3) return std::nullopt;
  if (HasMachine() && CurrentMachine().config().diskFreeBytes) {
    return std::clamp<std::int64_t>(*CurrentMachine().config().diskFreeBytes, 0, kMostFreeBytes);
  }
  struct statvfs info {};
  if (statvfs(".", &info) != 0) return std::nullopt;
  const unsigned long long freeBytes =
      static_cast<unsigned long long>(info.f_bavail) * static_cast<unsigned long long>(info.f_frsize);
  return static_cast<std::int64_t>(std::min<unsigned long long>(freeBytes, kMostFreeBytes));
}

std::string GetDir(int drive) {
  char letter = drive == 0 ? 'C' : static_cast<char>('A' + drive - 1);
  return std::string(1, letter) + ":\\";
}

// Counts from 0, unlike DiskFree and GetDir, where C: is 3.
int CurrentDrive() { return 2; }

}  // namespace platform
