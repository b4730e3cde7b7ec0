#pragma once
// How DOS file names map onto a directory: plain names only, matched without regard to
// case. Shared by the file and the directory services, the data files and the tool.

#include <optional>
#include <string>
#include <string_view>

namespace platform::dos_names {

// The DOS error number for a name that cannot name a file of the current directory
// (3 for a path, 2 for an empty name), or nothing for a plain name.
std::optional<int> RefusalOf(std::string_view name);

// "LPT1" in any case, with or without the colon.
bool IsPrinterDevice(std::string_view name);

bool EqualNoCase(std::string_view a, std::string_view b);

enum class EntryKind { Any, RegularFile };

// The entry of folder `dir` that `name` stands for, as DOS would find it: the exact name
// when it exists, else the first entry in directory order equal to it without regard to
// case. With EntryKind::RegularFile only regular files (or links to them) count.
std::optional<std::string> FindEntryIn(const std::string& dir, std::string_view name, EntryKind kind = EntryKind::Any);

// The entry of the current directory that `name` stands for.
inline std::optional<std::string> FindEntry(std::string_view name) { return FindEntryIn(".", name); }

// The DOS name under which a directory entry is listed: upper case, 8.3; nothing for
// a name DOS could not hold (too long, two dots, a leading dot, bytes from 128 up...).
std::optional<std::string> ShortNameOf(std::string_view entry);

}  // namespace platform::dos_names
