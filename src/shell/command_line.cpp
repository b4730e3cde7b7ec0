/*
 * Turns the words of the command line into checked values. ReadArguments separates options from
 * plain words and tests the month with IsMonthOptionValue. RunProgram passes parameter 1 through
 * ReadCommandLineNumber and then TuneSlownessFor. An unreadable number quietly becomes 0, while a
 * mistaken option is kept as a message.
 */
#include <algorithm>
#include <string>

#include "monthlog/month_file.h"
#include "shell/program.h"

namespace shell {

// Accepts leading blanks, one sign and then $ for hexadecimal, so "-$1F" gives -31. Any other
// character, even a trailing space, makes the whole result 0, as "12x" does.
std::int16_t ReadCommandLineNumber(std::string_view argument) {
  std::size_t at = argument.find_first_not_of(" \t");
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (argument[at] == '+' || argument[at] == '-') negative = argument[at++] == '-';
  int base = 10;
  if (at < argument.size() && argument[at] == '$') {
    base = 16;
    ++at;
  }
  if (at == argument.size()) return 0;
  // Saturate instead of wrapping, so a huge number stays huge.
  constexpr std::int64_t kLimit = 1 << 16;
  std::int64_t magnitude = 0;
  for (; at < argument.size(); ++at) {
    char c = argument[at];
    int digit = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
    if (digit < 0) return 0;
    // The cap is applied at each digit, so the product cannot overflow however long the argument
    // is. "99999" stops at 65536, still outside the 16-bit range, and the clamp below makes it
    // 32767.
    magnitude = std::min(magnitude * base + digit, kLimit);
  }
  std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int16_t>(std::clamp<std::int64_t>(value, -32768, 32767));
}

// Shifts 0-6 to 1-7 after clamping: -3 gives 1 and 9 gives 7.
std::int16_t TuneSlownessFor(std::int16_t number) {
  return static_cast<std::int16_t>(1 + std::clamp<std::int16_t>(number, 0, 6));
}

// Letter case is ignored, so "jan2026" passes, and the year may be any four digits. "THIS" is the
// only accepted value of four characters; OpenStartMonth relies on that length to recognise it.
bool IsMonthOptionValue(std::string_view value) {
  std::string upper(value);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (upper == "THIS") return true;
  if (upper.size() != 7) return false;
  const std::string_view code = std::string_view(upper).substr(0, 3);
  const bool named = std::ranges::any_of(monthlog::MonthCodes, [&](const auto& month) { return month.code == code; });
  return named && std::all_of(upper.begin() + 3, upper.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Arguments ReadArguments(int argc, const char* const* argv) {
  Arguments read;
  // The first mistake is told, unless --help or --version stands anywhere.
  const auto wrong = [&read](std::string message) {
    if (read.wrong.empty()) read.wrong = std::move(message);
  };
  constexpr std::string_view kMonth = "--month";
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    // The first word is kept whatever it looks like, and after "--" so is each later one.
    if (i == 0 || !options || !word.starts_with("-")) {
      read.words.emplace_back(word);
      continue;
    }
    if (word == "--") {
      options = false;
    } else if (word == "--help" || word == "-h") {
      // An earlier mistake may already have left its message in read.wrong; returning here keeps
      // the action from becoming Wrong.
      read.action = Arguments::Action::Help;
      return read;
    } else if (word == "--version") {
      read.action = Arguments::Action::Version;
      return read;
    } else if (word == kMonth || word.starts_with(std::string(kMonth) + "=")) {
      std::string_view value;
      if (word != kMonth) {
        value = word.substr(kMonth.size() + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        wrong("--month needs a month code and year such as JAN2026, or this");
        break;
      }
      if (!IsMonthOptionValue(value))
        wrong("--month takes a month code and year such as JAN2026, or this, not \"" + std::string(value) + "\"");
      else
        read.month = std::string(value);
    } else if (word.starts_with("--")) {
      wrong("unknown option " + std::string(word));
    } else {
      read.words.emplace_back(word);  // -3: a number for the tune
    }
  }
  if (!read.wrong.empty()) read.action = Arguments::Action::Wrong;
  return read;
}

}  // namespace shell
