/*
 * Keeps the last critical error DOS reported and asks the user about it in a box. The two halves
 * meet only in one record held by the current machine: the handler fills it in and draws nothing,
 * and the prompt reads it later, when it is called. Installing the handler also empties the
 * record, so the prompt answers with a blank until an error arrives. Message texts are looked up
 * by DOS's code, with one entry standing in for codes past the table.
 */
#include "critical/critical_error.h"

#include "critical/texts.h"
#include "gfx/byte_string.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "platform/dos_file.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace critical {
namespace {

struct CriticalState {
  CriticalErrorRecord last{};
};

constexpr std::uint8_t kUnlistedIndex = 9;

template <typename Text>
constexpr ErrorMessage Message(const Text& text) {
  // The width is counted in centring cells, not bytes, because a mark such as 217 fills a byte but
  // adds no cell to the line.
  return {text.view(), static_cast<std::int16_t>(gfx::CountedCells(text.view()))};
}

void ResetRecord() { LastCriticalError() = CriticalErrorRecord{}; }

// Letters only: an extended key's scan code is taken and dropped, so that Ins (scan
// code 82, 'R') or F7 (65, 'A') cannot answer the box.
char ReadUpperLetter() {
  const char key = static_cast<char>(platform::ReadCharacterKey());
  return (key >= 'a' && key <= 'z') ? static_cast<char>(key - 'a' + 'A') : key;
}

void DrawButton(std::int16_t y, std::span<const std::uint8_t> label, std::span<const std::uint8_t> caption) {
  // A button is 24 pixels high, so the rows at 176 and 206 leave a gap of 6 between them.
  gfx::KeyButton({230, y, 280, y + 24}, label);
  gfx::SetDrawColor(1);
  gfx::DrawText(283, static_cast<std::int16_t>(y + 4), caption);
}

}  // namespace

CriticalErrorRecord& LastCriticalError() { return platform::CurrentMachine().part<CriticalState>().last; }

const std::array<ErrorMessage, 14> ErrorMessageTable = {{
    Message(texts::kWriteProtected),
    Message(texts::kUnknownUnit),
    Message(texts::kDriveNotReady),
    Message(texts::kUnknownCommand),
    Message(texts::kDataError),
    Message(texts::kBadRequestLength),
    Message(texts::kSeekError),
    Message(texts::kUnknownMedia),
    Message(texts::kSectorNotFound),
    Message(texts::kUnlistedError),
    Message(texts::kWriteFault),
    Message(texts::kReadFault),
    Message(texts::kGeneralFailure),
    Message(texts::kFatDamaged),
}};

const ErrorMessage& MessageForCode(std::uint8_t code) {
  return ErrorMessageTable[code < ErrorMessageTable.size() ? code : kUnlistedIndex];
}

void InstallCriticalErrorHandler() {
  platform::SetCriticalErrorHandler(&CriticalErrorHandler);
  ResetRecord();
}

void CriticalErrorHandler(std::uint8_t info, std::uint8_t drive, std::uint8_t code) {
  CriticalErrorRecord& record = LastCriticalError();
  record.ErrorSeen = true;
  record.DriveNumber = drive;
  record.ErrorCode = code;
  // Bit 7 of info tells the two kinds apart: 0x80 or 0x83 gives Device, 0x03 gives Disk.
  record.ErrorKind = (info & 0x80) != 0 ? CriticalErrorKind::Device : CriticalErrorKind::Disk;
}

char RetryAbortPrompt() {
  if (!LastCriticalError().ErrorSeen) {
    ResetRecord();
    return ' ';
  }
  gfx::AlertBeep();
  gfx::LayeredPanel({165, 80, 475, 240}, 7, 15, 0, 6);
  if (LastCriticalError().ErrorKind == CriticalErrorKind::Disk) {
    gfx::ByteString<160> driveLine(texts::kDriveLine.view());
    driveLine.PushBack(static_cast<std::uint8_t>('A' + LastCriticalError().DriveNumber));
    gfx::SetDrawColor(15);
    // The count 20 is fixed, as are 27 and 29 below, while the message carries a measured one;
    // rewording a fixed text means changing its number too.
    gfx::DrawText(gfx::CentreXForCount(20), 100, driveLine);
    const ErrorMessage& message = MessageForCode(LastCriticalError().ErrorCode);
    gfx::SetDrawColor(11);
    gfx::DrawText(gfx::CentreXForCount(message.cells), 125, message.text);
  } else {
    gfx::SetDrawColor(15);
    gfx::DrawText(gfx::CentreXForCount(27), 120, texts::kDeviceLine.view());
  }
  gfx::SetDrawColor(14);
  gfx::DrawText(gfx::CentreXForCount(29), 150, texts::kQuestion.view());
  DrawButton(176, texts::kRetryLabel.view(), texts::kRetryCaption.view());
  DrawButton(206, texts::kAbortLabel.view(), texts::kAbortCaption.view());
  for (;;) {
    char letter = ReadUpperLetter();
    if (letter == 'R' || letter == 'A') return letter;
  }
}

}  // namespace critical
