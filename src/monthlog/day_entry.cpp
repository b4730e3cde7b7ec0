// Menu choice 1: asks for a day of the open month, shows its page, and lets the user
// replace its entries slot by slot, print it, or go on to another day.

#include <array>
#include <initializer_list>
#include <optional>
#include <string>

#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/day_page.h"
#include "monthlog/calendar_texts.h"
#include "monthlog/day_texts.h"
#include "monthlog/month_file.h"
#include "monthlog/month_folder.h"
#include "monthlog/month_journal.h"
#include "monthlog/day_entry.h"
#include "monthlog/open_month.h"
#include "monthlog/pass_rescue.h"
#include "platform/console.h"
#include "platform/dos_file.h"
#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/timing.h"
#include "printer/hard_copy.h"
#include "platform/key_codes.h"

namespace monthlog {
namespace {

using namespace platform::keys;
// What a failed write to the printer device reports.
constexpr int kWriteFault = 29;

std::int16_t SlotY(int slot) { return static_cast<std::int16_t>(28 * slot + 17); }

// Reads keys until one of `wanted`; an extended key is read whole, so that its scan
// code cannot pass for one of them.
std::uint8_t ReadOneOf(std::initializer_list<std::uint8_t> wanted) {
  for (;;) {
    const std::uint8_t key = platform::ReadCharacterKey();
    for (std::uint8_t w : wanted)
      if (key == w) return key;
  }
}

void AlertThrice() {
  for (int i = 0; i < 3; ++i) gfx::AlertBeep();
}

// An optional minus sign and decimal digits that fit 16 bits; anything else is none.
std::optional<std::int16_t> DayNumberOf(std::span<const std::uint8_t> text) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  if (i == text.size()) return std::nullopt;
  int value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

struct MonthFacts {
  gfx::ByteString<130> name;
  gfx::ByteString<130> yearText;
  std::int16_t days = 0;
};

MonthFacts ShowPromptScreen(const gfx::ByteString<130>& monthFileName) {
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  gfx::SetDrawColor(2);
  gfx::ClearWorkArea();
  gfx::TitleBar(texts::kDayEntryTitle.view(), monthFileName.view(), -1);
  MonthFacts month;
  ParseMonthFileName(monthFileName.view(), month.name, month.yearText, month.days);
  gfx::ByteString<160> prompt(texts::kPromptLead.view());
  prompt.Append(month.name.view());
  prompt.Append(texts::kHeaderYear.view());
  prompt.Append(month.yearText.view());
  gfx::DrawText(20, 60, prompt);
  gfx::SetDrawColor(2);
  gfx::MessageBox(53, gfx::kHintBar, texts::kPromptHint.view());
  graph::SetVisualPage(gfx::CurrentPage());
  return month;
}

// The message for a day number that cannot be shown, if any.
std::optional<gfx::ByteString<160>> DayNumberProblem(std::span<const std::uint8_t> text, const MonthFacts& month) {
  const std::optional<std::int16_t> day = DayNumberOf(text);
  if (!day) return gfx::ByteString<160>(texts::kNotANumber.view());
  if (*day <= 0) return gfx::ByteString<160>(texts::kBelowOne.view());
  if (*day > month.days) {
    gfx::ByteString<160> message(texts::kNoSuchDayIn.view());
    message.Append(month.name.view());
    message.Append(texts::kMonthHasDays.view());
    message.Append(gfx::AsciiBytes(std::to_string(month.days)));
    return message;
  }
  return std::nullopt;
}

void ShowDayNumberProblem(const gfx::ByteString<160>& message, const gfx::ByteString<160>& typed) {
  AlertThrice();
  gfx::SetDrawColor(14);
  gfx::DrawText(20, 85, message);
  platform::Delay(2000);
  gfx::SetColorBlack();
  gfx::DrawText(52, 60, typed);
  gfx::DrawText(20, 85, message);
  gfx::SetColorWhite();
}

constexpr std::array<std::uint8_t, 1> kTodayKey = {kScanF2};

// F2 at the day prompt: today's number as if typed, when the open month is the current
// one; otherwise a refusal like that of a bad number, and the field is empty again.
void TypeToday(gfx::ByteString<160>& typed, const gfx::ByteString<130>& monthFileName) {
  const std::optional<MonthKey> open = MonthOfFileName(monthFileName.view());
  if (!open || open != ThisMonth()) {
    ShowDayNumberProblem(gfx::ByteString<160>(texts::kTodayNotInMonth.view()), typed);
    typed = {};
    return;
  }
  gfx::SetColorBlack();
  gfx::DrawText(52, 60, typed);
  typed.Assign(gfx::AsciiBytes(std::to_string(TodaysDay())));
  gfx::SetDrawColor(14);
  gfx::DrawText(52, 60, typed);
}

void ShowEditModeTitle(std::span<const std::uint8_t> formTitle) {
  {
    gfx::StateSaver saved;
    gfx::DrawText(14, 14, formTitle);  // the old title painted over in the bar's own colour
    gfx::SetColorBlack();
    gfx::DrawText(14, 14, texts::kEditModeTitle);
  }
  gfx::MessageBox(50, gfx::kHintBar, texts::kEditHint.view());
}

// An empty result keeps the old text: an entry cannot be emptied here. A quit request
// in the editor keeps what was typed so far.
void EditSlot(DayRecord& record, int slot, std::int16_t x, std::int16_t y) {
  SlotEntry& entry = record.slots[slot - 1];
  const SlotEntry old = entry;
  // The day page drew the entry at 79, but the editor, and the redraw of a kept entry,
  // put it at 78: after an earlier pass it may stand at either, and erasing only one
  // would leave half of each glyph behind.
  gfx::SetColorBlack();
  gfx::DrawText(79, y, old);
  gfx::DrawText(78, y, old);
  gfx::SetColorWhite();
  SlotEntry typed;
  try {
    gfx::EditLine(gfx::EditMode::FreeText, static_cast<std::int16_t>(x + 8), y, 625, typed);
  } catch (const platform::QuitRequest&) {
    if (!typed.empty()) entry = typed;
    throw;
  }
  if (!typed.empty()) {
    entry = typed;
  } else {
    gfx::DrawText(78, y, old);
  }
}

// The record goes back to its place and onto the disk; the file is left open at the
// record after it, where the form found it. A record that changes is journalled first,
// so that a power cut in its write cannot leave it torn. When the disk refuses, the
// pass is kept aside first, so that the run's end loses nothing that was typed; a
// journal already down stays for the next writer, as the write may have reached the
// month in part.
void WriteBack(const DayRecord& record, RecordBytes& standing, std::int64_t position, platform::DosFile& monthFile) {
  try {
    monthFile.Reset(kDayRecordBytes);
    monthFile.Seek(position - 1);
    const auto bytes = DayRecordBytes(record);
    const bool journalled =
        bytes != standing && PutJournal(".", monthFile.name(), static_cast<int>(position - 1), standing, bytes);
    monthFile.Write(bytes, 1);
    monthFile.Flush();
    standing = bytes;
    if (journalled) TakeJournalAway(".", monthFile.name());
    monthFile.Close();
    monthFile.Reset(kDayRecordBytes);
    monthFile.Seek(position);
  } catch (platform::RunTimeError& error) {
    KeepPass(error, monthFile.name(), static_cast<int>(position), record);
    throw;
  }
}

// One pass over the ten slots, always ending with the write-back, also when the
// program is asked to end during it.
void WalkSlots(DayRecord& record, RecordBytes& standing, std::int64_t position, platform::DosFile& monthFile) {
  const auto colour = static_cast<std::uint8_t>(graph::GetColor());
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    glyphs::HRun(73, 74, static_cast<std::int16_t>(28 * slot + 27));
    glyphs::HRun(73, 74, static_cast<std::int16_t>(28 * slot + 28));
  }
  try {
    for (int slot = 1; slot <= kSlotCount; ++slot) {
      gfx::SetDrawColor(colour);
      gfx::DrawTextCursor(70, SlotY(slot), true);
      const std::uint8_t key = ReadOneOf({kSpace, kEnter});
      gfx::SetColorBlack();
      gfx::DrawTextCursor(70, SlotY(slot), true);
      gfx::SetColorWhite();
      if (key == kSpace) EditSlot(record, slot, 70, SlotY(slot));
    }
  } catch (const platform::QuitRequest&) {
    WriteBack(record, standing, position, monthFile);
    throw;
  }
  WriteBack(record, standing, position, monthFile);
}

// The day form of day `day` on page 1, on view.
void ShowDayForm(const DayRecord& record, std::span<const std::uint8_t> monthFileName, std::int16_t day) {
  gfx::CurrentPage() = 1;
  graph::SetActivePage(1);
  gfx::SetDrawColor(7);
  gfx::ClearWorkArea();
  DrawDayHeader(texts::kDayEntryTitle.view(), monthFileName, day - 1);
  gfx::SetDrawColor(7);
  DrawDaySlots(record);
  gfx::SetDrawColor(7);
  gfx::MessageBox(57, gfx::kHintBar, texts::kFormHint.view());
  graph::SetVisualPage(1);
}

// Ctrl-P on the day form on view.
void PrintShownDayForm(const DayRecord& record) {
  if (!printer::WaitPrinterReady(1)) return;
  PrintDayPage(record, 7);
  if (platform::IoResult() != 0) throw platform::RunTimeError(kWriteFault, printer::PrinterDevice().name());
}

// Shows and handles one day; false, with nothing read or written, when another writer
// holds the month. The month is locked from the reading of the record to its last
// write-back, so that no other writer's entries are put back to what was read here.
bool DayForm(std::int16_t day, DayRecord& record, platform::DosFile& monthFile,
             const gfx::ByteString<130>& monthFileName) {
  platform::FileLock lock;
  if (lock.Take(monthFile.name()) == platform::FileLock::State::Busy) return false;
  // A journal left by a write-back that did not end is settled before anything is read.
  if (const Settlement settled = SettleJournal(".", monthFile.name()); settled.what == Settled::KeptAside)
    platform::WriteStderr("logbook: a journal of day " + std::to_string(settled.day) + " of " + monthFile.name() +
                          " does not fit the day as this folder holds it (written on another machine?); it is left "
                          "out of the month and its entries are kept in " +
                          settled.keptPath + "\n");
  monthFile.Reset(kDayRecordBytes);
  monthFile.Seek(day - 1);
  RecordBytes standing{};
  monthFile.Read(standing, 1);
  record = DayRecordFromBytes(standing);
  ShowDayForm(record, monthFileName.view(), day);

  const std::uint8_t key = ReadOneOf({'1', kEnter, kCtrlP});
  if (key == '1') {
    std::uint8_t next = kEnter;
    while (next == kEnter) {
      const std::int64_t position = monthFile.FilePos();
      monthFile.Close();
      ShowEditModeTitle(texts::kDayEntryTitle.view());
      WalkSlots(record, standing, position, monthFile);
      gfx::SetColorBlack();
      gfx::FilledPanel(gfx::kHintBar);
      gfx::SetColorWhite();
      gfx::SetDrawColor(7);
      gfx::MessageBox(44, gfx::kHintBar, texts::kAfterEditHint.view());
      next = ReadOneOf({kCtrlC, kEnter});
    }
  } else if (key == kCtrlP) {
    PrintShownDayForm(record);
  }
  monthFile.Close();
  return true;
}

}  // namespace

void PrintDay(const DayRecord& record, std::span<const std::uint8_t> monthFileName, std::int16_t day) {
  ShowDayForm(record, monthFileName, day);
  PrintShownDayForm(record);
}

void DayEntryScreen(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName) {
  if (monthFileName.empty()) {
    NoMonthFileNotice();
    return;
  }
  if (!DiskWriteTest()) return;
  DayRecord record;
  for (;;) {
    const MonthFacts month = ShowPromptScreen(monthFileName);
    for (;;) {
      gfx::ByteString<160> typed;
      do {
        gfx::SetDrawColor(14);
        if (gfx::EditLineUntil(gfx::EditMode::Number, 52, 60, 68, typed, kTodayKey)) TypeToday(typed, monthFileName);
      } while (typed.empty());
      if (typed.size() == 1 && typed[0] == '0') return;
      if (auto problem = DayNumberProblem(typed.view(), month)) {
        ShowDayNumberProblem(*problem, typed);
        continue;
      }
      if (!DayForm(*DayNumberOf(typed.view()), record, monthFile, monthFileName)) {
        ShowDayNumberProblem(gfx::ByteString<160>(texts::kMonthInUse.view()), typed);
        continue;
      }
      break;
    }
  }
}

}  // namespace monthlog
