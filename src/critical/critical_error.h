#pragma once
// What DOS reports through its critical-error interrupt, and the Retry/Abort box that
// shows it instead of DOS's own text prompt.

#include <array>
#include <cstdint>
#include <span>

namespace critical {

enum class CriticalErrorKind : std::uint8_t { Disk = 0, Device = 1, None = 2 };

struct CriticalErrorRecord {
  bool ErrorSeen = false;
  CriticalErrorKind ErrorKind = CriticalErrorKind::None;
  std::uint8_t DriveNumber = 0;  // 0 = A
  std::uint8_t ErrorCode = 0;    // DOS's numbering
};
static_assert(sizeof(CriticalErrorRecord) == 4);

// The installed machine's record: written only by the handler, read by the prompt.
CriticalErrorRecord& LastCriticalError();

// Puts CriticalErrorHandler in place of DOS's prompt and resets the record.
void InstallCriticalErrorHandler();
// Records the error; DOS is always answered with ignore.
void CriticalErrorHandler(std::uint8_t info, std::uint8_t drive, std::uint8_t code);

struct ErrorMessage {
  std::span<const std::uint8_t> text;
  std::int16_t cells = 0;  // what the message is centred on
};
// Indexed by DOS's code; entry 9 is the message for an unlisted code, also used from 14 up.
extern const std::array<ErrorMessage, 14> ErrorMessageTable;
const ErrorMessage& MessageForCode(std::uint8_t code);

// 'R' or 'A' after showing the recorded error; a blank, drawing nothing, when none is
// recorded.
char RetryAbortPrompt();

}  // namespace critical
