/*
 * Decides which strings may name a file, finds the directory entry a name stands for, and turns an
 * entry into its upper-case listed form. Case is folded for ASCII letters only, through one helper
 * that comparison and listing share. Nothing is cached, so each lookup asks the file system again.
 */
#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <memory>

namespace platform::dos_names {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool IsShortNameChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u <= 32 || u >= 128) return false;
  // The dot is refused here too, which is how a second dot fails: A.B.C splits into A and B.C, and
  // the dot inside B.C is rejected.
  static constexpr std::string_view kRefused = "\"*+,./:;<=>?[\\]|";
  return kRefused.find(c) == std::string_view::npos;
}

}  // namespace

std::optional<int> RefusalOf(std::string_view name) {
  if (name.empty()) return 2;
  if (name == "." || name == "..") return 3;
  for (char c : name) {
    // A drive letter or a separator of either system would lead out of the directory.
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return 3;
  }
  return std::nullopt;
}

bool IsPrinterDevice(std::string_view name) {
  if (name.ends_with(':')) name.remove_suffix(1);
  return EqualNoCase(name, "LPT1");
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

std::optional<std::string> FindEntryIn(const std::string& dir, std::string_view name, EntryKind kind) {
  const std::string folder = dir.empty() ? "." : dir;
  auto fits = [&](std::string_view entry) {
    const std::string path = folder + "/" + std::string(entry);
    struct stat info {};
    // lstat looks at the link itself, so a dangling link still counts as a name in use; the stat
    // below follows it.
    if (kind == EntryKind::Any) return lstat(path.c_str(), &info) == 0;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
  };
  // Where A.DAT and a.dat both exist, the spelling given wins over directory order.
  if (fits(name)) return std::string(name);
  std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(folder.c_str()), closedir);
  if (!entries) return std::nullopt;
  while (const dirent* entry = readdir(entries.get())) {
    if (EqualNoCase(entry->d_name, name) && fits(entry->d_name)) return std::string(entry->d_name);
  }
  return std::nullopt;
}

std::optional<std::string> ShortNameOf(std::string_view entry) {
  std::size_t dot = entry.find('.');
  std::string_view base = entry.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : entry.substr(dot + 1);
  // An empty base covers a leading dot, and with it the entries "." and "..".
  if (base.empty() || base.size() > 8 || extension.size() > 3) return std::nullopt;
  if (dot != std::string_view::npos && extension.empty()) return std::nullopt;
  std::string result;
  for (char c : base) {
    if (!IsShortNameChar(c)) return std::nullopt;
    result += Upper(c);
  }
  if (!extension.empty()) {
    result += '.';
    for (char c : extension) {
      if (!IsShortNameChar(c)) return std::nullopt;
      result += Upper(c);
    }
  }
  return result;
}

}  // namespace platform::dos_names
