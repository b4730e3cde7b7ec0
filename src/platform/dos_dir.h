#pragma once
// The directory and disk as DOS shows them: the current directory is drive C's root
// ("C:\"), its files are listed under 8.3 names in upper case, and the free space is
// what a 32-bit DOS call can report.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;

inline constexpr int kNoMoreFiles = 18;

struct DirEntry {
  std::uint8_t attr = 0;
  std::uint32_t time = 0;  // DOS packed date (high word) and time (low word)
  std::uint32_t size = 0;
  std::string name;  // 8.3, at most 12 characters
};

struct SearchRec : DirEntry {
  std::vector<DirEntry> remaining;  // found when the search began, in directory order
  std::size_t next = 0;
};

// Starts a search with a pattern such as "C:\*.DTA" (the drive and "\" may be left
// out) and gives the first match; answers 0, 18 when nothing (more) matches, or 3 for
// a pattern naming another drive or directory. Ordinary files are always found,
// directories only with kAttrDirectory in the mask. Entries whose names DOS could not
// hold (longer than 8.3, a leading dot, bytes from 128 up) are not listed; a Linux
// system has no hidden or system files to offer.
int FindFirst(std::string_view pattern, std::uint8_t attribute_mask, SearchRec& search);
int FindNext(SearchRec& search);

// Free bytes of a drive (0 = the current one, 3 = C:), at most 2147483647;
// LOGBOOK_DISK_FREE stands in for the disk when it is set. No other drive exists.
std::optional<std::int64_t> DiskFree(int drive);

// The current directory of a drive (0 = the current one, 1 = A:, ...): "C:\".
std::string GetDir(int drive);

// 0 = A:, 2 = C:.
int CurrentDrive();

}  // namespace platform
