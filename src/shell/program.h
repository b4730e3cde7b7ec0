#pragma once
// The entry sequence, the main loop and the way out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

inline constexpr std::uint32_t kTitleFileSize = 13950;

// Brings the machine up, runs the main loop until the user confirms the end, and shuts
// down. Returns the exit code (0); the ends with other codes are exceptions. A
// `startMonth` (a month code such as JAN2026, or "this" for the current month) is
// opened before the first menu as if it had been typed in menu item 3.
int RunProgram(std::optional<std::string> startMonth = std::nullopt);

// The start of every run on a fresh machine, before the title: the printer device
// opened, the critical-error handler in place, the break check off, graphics on with
// page 1 current and the whole screen as the view port, and the shell's image buffers
// made. A test or a tool that runs a screen starts its machine here.
void StartUp();

// A value the --month option takes: "this", or one of the twelve month codes and four
// digits (JAN2026), in any case.
bool IsMonthOptionValue(std::string_view value);

// What the program's words ask for. Options are taken wherever they stand, up to a
// word "--"; every other word is kept, in order, for the tune's number.
struct Arguments {
  enum class Action { Run, Help, Version, Wrong } action = Action::Run;
  std::optional<std::string> month;  // --month's value
  std::vector<std::string> words;    // the words that are no option, the program's name first
  std::string wrong;                 // for Wrong: what is wrong, one line
};
Arguments ReadArguments(int argc, const char* const* argv);

// kTitleFileSound when "TITLE6.FIG" is exactly 13950 bytes long, kTitleFileWrongSize
// for any other size. A file that cannot be opened ends the run with the run-time
// error report.
std::uint16_t CheckTitleFile();
inline constexpr std::uint16_t kTitleFileSound = 0;
inline constexpr std::uint16_t kTitleFileWrongSize = 9;

// The command-line number: leading blanks, an optional sign, decimal digits or "$" and
// hexadecimal digits, and nothing after them; anything else is 0. Values beyond 16 bits
// are held at the nearest end of the 16-bit signed range.
std::int16_t ReadCommandLineNumber(std::string_view argument);
// 1 + the number, the number taken as 0 to 6: the tune is never faster than normal.
std::int16_t TuneSlownessFor(std::int16_t number);

// The short wait before the end: polls the keyboard up to 19999 times and discards one
// waiting key.
void PauseForKey();

}  // namespace shell
