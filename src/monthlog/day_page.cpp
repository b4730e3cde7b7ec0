#include "monthlog/day_page.h"

#include <string>

#include "gfx/charset.h"
#include "gfx/display.h"
#include "gfx/glyphs/glyph.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/day_texts.h"
#include "platform/dos_file.h"
#include "platform/machine.h"
#include "platform/printing/printing.h"
#include "printer/hard_copy.h"

namespace monthlog {
namespace {

struct DayPageState {
  gfx::ByteString<130> lastHeaderLine{};
};

constexpr std::int16_t kRowPitch = 28;
constexpr std::int16_t kLabelX = 12;
constexpr std::int16_t kEntryX = 79;

// Slots count from 1: the entry of slot 1 sits at 28 * 1 + 17 = 45, that of slot 10 at 297, above
// the closing rule at 315. Day entry computes the same entry row itself, so the two must change
// together.
std::int16_t RowY(int slot, int offset) { return static_cast<std::int16_t>(kRowPitch * slot + offset); }

}  // namespace

gfx::ByteString<130>& LastHeaderLine() { return platform::CurrentMachine().part<DayPageState>().lastHeaderLine; }

void DrawDayHeader(std::span<const std::uint8_t> title, std::span<const std::uint8_t> monthFileName, int dayIndex) {
  gfx::FilledPanel(gfx::kTitleBarArea);
  gfx::SetColorBlack();
  gfx::DrawText(14, 14, title);
  gfx::ByteString<130> monthName;
  gfx::ByteString<130> yearText;
  std::int16_t days = 0;
  ParseMonthFileName(monthFileName, monthName, yearText, days);

  gfx::ByteString<130> line(texts::kHeaderDay.view());
  line.Append(gfx::AsciiBytes(std::to_string(dayIndex + 1)));
  line.Append(texts::kHeaderMonth.view());
  line.Append(monthName.view());
  line.Append(texts::kHeaderYear.view());
  line.Append(yearText.view());
  gfx::DrawText(gfx::CentreX(line), 14, line);
  LastHeaderLine() = line;
  gfx::SetColorWhite();
}

// Rules and labels take the caller's draw colour; entries switch it to 14, which stays set on
// return.
void DrawDaySlots(const DayRecord& record) {
  for (std::int16_t y = 34; y <= 315; ++y) {
    glyphs::PlotPixel(63, y);
    glyphs::PlotPixel(65, y);
  }
  gfx::HLine(4, 635, 315);
  for (int slot = 1; slot <= kSlotCount; ++slot) {
    gfx::ByteString<130> from;
    gfx::ByteString<130> to;
    GetSlotLabels(static_cast<std::int16_t>(slot), from, to);
    gfx::DrawText(kLabelX, RowY(slot, 8), from);
    gfx::DrawText(kLabelX, RowY(slot, 19), to);
  }
  gfx::SetDrawColor(14);
  for (int slot = 1; slot <= kSlotCount; ++slot) gfx::DrawText(kEntryX, RowY(slot, 17), record.slots[slot - 1]);
}

void PrintDayPage(const DayRecord& record, std::uint8_t gridColour) {
  gfx::LayeredPanel({190, 120, 450, 205}, 5, 13, 0, 3);
  gfx::SetDrawColor(14);
  gfx::DrawText(gfx::CentreX(texts::kPrintingNotice), 145, texts::kPrintingNotice);
  gfx::SetDrawColor(1);
  gfx::DrawText(gfx::CentreX(texts::kPleaseWait), 170, texts::kPleaseWait);

  // The print page is line work on a blank page 0, while the notice stays on view.
  graph::SetActivePage(0);
  gfx::ClearView();
  gfx::SetDrawColor(gridColour);
  DrawDaySlots(record);
  gfx::SetColorWhite();
  gfx::DoubleFrame({0, 0, 639, 317});
  gfx::Frame(gfx::kTitleBarArea);
  gfx::ByteString<130> title(texts::kPrintTitlePrefix.view());
  title.Append(LastHeaderLine().view());
  gfx::DrawText(gfx::CentreX(title), 14, title);

  // The printout is ended here, not by its last byte: a feed that is skipped or fails
  // must not lose the page or glue it to the next printout.
  // The print queue shows the page's own title for the job.
  platform::printing::BeginPrintout(gfx::DecodeToUtf8(title.view()));
  printer::HardCopy(0, 30);
  static constexpr std::uint8_t kFeed[] = {27, 'J', 70};  // forward 70/216 inch
  printer::PrinterDevice().WriteText(kFeed, platform::Io::Unchecked);
  platform::printing::EndPrintout();
}

}  // namespace monthlog
