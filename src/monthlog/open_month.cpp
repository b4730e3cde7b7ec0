#include "monthlog/open_month.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "critical/critical_error.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/month_file.h"
#include "monthlog/month_folder.h"
#include "monthlog/open_month_texts.h"
#include "platform/dos_dir.h"
#include "platform/dos_file.h"
#include "platform/errors.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "platform/timing.h"

namespace monthlog {
namespace {

using gfx::AsciiBytes;

constexpr std::string_view kWriteTestName = "DUMMY.FIL";
constexpr std::string_view kMonthExtension = ".DTA";
// A new month is built under this extension and renamed when it is complete.
constexpr std::string_view kBuildingExtension = ".$$$";
constexpr std::size_t kMostListed = 25;
constexpr std::uint8_t kListAttributes = platform::kAttrReadOnly | platform::kAttrDirectory | platform::kAttrArchive;
constexpr std::uint32_t kRefusalShownMs = 2500;

// The month field: mode 2 at x = 140 with room for 7 characters.
constexpr std::int16_t kFieldX = 140;
constexpr std::int16_t kFieldY = 115;
constexpr std::int16_t kFieldMaxX = 203;
constexpr std::int16_t kRefusalX = 220;

void ThreeAlertBeeps() {
  for (int i = 0; i < 3; ++i) gfx::AlertBeep();
}

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

template <std::size_t N>
void AppendDecimal(gfx::ByteString<N>& text, std::uint32_t value) {
  const std::string digits = std::to_string(value);
  text.Append(AsciiBytes(digits));
}

void DrawCentred(std::int16_t y, std::span<const std::uint8_t> text) { gfx::DrawText(gfx::CentreX(text), y, text); }

void DrawMonthLegend() {
  struct Place {
    std::int16_t x, y;
    std::span<const std::uint8_t> text;
  };
  const std::array<Place, 6> places = {{
      {20, 140, texts::kLegendJanFeb.view()},
      {340, 140, texts::kLegendMarApr.view()},
      {20, 160, texts::kLegendMayJun.view()},
      {340, 160, texts::kLegendJulAug.view()},
      {20, 180, texts::kLegendSepOct.view()},
      {340, 180, texts::kLegendNovDec.view()},
  }};
  for (const Place& p : places) gfx::DrawText(p.x, p.y, p.text);
}

void DrawOpenMonthScreen(const gfx::ByteString<130>& monthFileName) {
  gfx::TogglePage(gfx::CurrentPage());
  graph::SetActivePage(gfx::CurrentPage());
  gfx::SetBackground(1);
  gfx::SetDrawColor(7);
  gfx::ClearWorkArea();
  gfx::SetDrawColor(7);
  gfx::TitleBar(texts::kOpenMonthTitle.view(), monthFileName.view(), -1);

  gfx::SetDrawColor(11);
  gfx::DrawText(10, 55, texts::kHowToType1);
  gfx::DrawText(10, 80, texts::kHowToType2);

  gfx::SetDrawColor(7);
  gfx::FilledPanel({5, 105, 130, 135});
  gfx::SetColorBlack();
  gfx::DrawText(32, kFieldY, texts::kFieldLabel);

  gfx::SetColorWhite();
  DrawMonthLegend();

  gfx::SetDrawColor(7);
  gfx::MessageBox(35, gfx::kHintBar, texts::kOpenMonthHint.view());

  gfx::SetDrawColor(7);
  gfx::Frame({4, 200, 635, 313});
  gfx::Frame({6, 202, 633, 232});
  gfx::SetDrawColor(14);
  gfx::DrawText(gfx::CentreXForCount(29), 214, texts::kFileListHeading);
  ListMonthFiles(AsciiBytes(kMonthExtension));
}

void CreatingMonthNotice() {
  gfx::LayeredPanel({160, 130, 480, 225}, 7, 15, 0, 6);
  gfx::SetDrawColor(11);
  DrawCentred(170, texts::kCreatingMonth.view());
}

// Shown when the disk lacks room for a new month of `days` days; afterwards the month
// that was open before is open again.
void DiskSpaceNotice(std::int16_t days, platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName,
                     const gfx::ByteString<130>& savedName) {
  ThreeAlertBeeps();
  gfx::ClearedFrame({126, 135, 514, 272});
  gfx::DoubleFrame({126, 135, 514, 272});
  gfx::ByteString<160> line(texts::kSpaceNeeded.view());
  AppendDecimal(line, static_cast<std::uint32_t>(days) * 131u);
  line.Append(texts::kSpaceUnit.view());
  DrawCentred(155, line.view());
  DrawCentred(180, texts::kSpaceShort.view());
  DrawCentred(210, texts::kSpaceAdvice.view());
  gfx::MessageBox(28, gfx::kLowerMiddleBox, texts::kSpaceEnter.view());
  platform::WaitForCharacter(platform::keys::kEnter);

  monthFileName = savedName;
  if (!monthFileName.empty()) {
    monthFile.Assign(AsChars(monthFileName.view()));
    monthFile.Reset(kDayRecordBytes, platform::FileAccess::ReadWrite, platform::Io::Unchecked);
  }
}

// Builds the new month complete under a temporary name of its own and only then gives
// it its name, so that no month file of the wrong size is ever left behind. The
// temporary is made new, under a name no entry of the directory has, so that no file
// of the user's is emptied or erased on the way. Any failure ends the run with the
// run-time report, after the unfinished file is taken away.
void CreateMonthFile(std::string_view name, std::int16_t days) {
  CreatingMonthNotice();
  const std::string base(name.substr(0, name.find('.')));
  // ".$$$", or else the first of ".$00" to ".$99" that the directory does not hold.
  std::string buildingName = base + std::string(kBuildingExtension);
  for (int n = 0; n < 100 && platform::NameInUse(buildingName); ++n) {
    buildingName = base + ".$" + static_cast<char>('0' + n / 10) + static_cast<char>('0' + n % 10);
  }
  platform::DosFile building;
  building.Assign(buildingName);
  bool made = false;
  bool renamed = false;
  try {
    building.CreateNew(kDayRecordBytes, platform::Io::Checked);
    made = true;
    DayRecord empty;
    for (SlotEntry& entry : empty.slots) entry.length = 0;
    const auto bytes = DayRecordBytes(empty);
    for (std::int16_t day = 1; day <= days; ++day) building.Write(bytes, 1, platform::Io::Checked);
    building.Flush(platform::Io::Checked);
    building.Close(platform::Io::Checked);
    platform::Rename(buildingName, name, platform::Io::Checked);
    renamed = true;
    // Until the directory is on the disk, a crash can lose the new name, and the month.
    platform::FlushDirectory(name, platform::Io::Checked);
  } catch (const platform::RunTimeError& error) {
    platform::IoResult();
    if (building.IsOpen()) building.Close(platform::Io::Unchecked);
    platform::IoResult();
    // Only a file of our own is taken away; after the rename its name is free again.
    if (made && !renamed) platform::Erase(buildingName, platform::Io::Unchecked);
    platform::IoResult();
    // The report names the month the user asked for, not the file it was built in.
    throw platform::RunTimeError(error.code(), std::string(name));
  }
}

constexpr std::array<std::uint8_t, 1> kTodayKey = {platform::keys::kScanF2};

// F2 in the field: what was typed gives way to the current month's code, drawn as if
// typed. A clock whose year has no four digits gives nothing, with the editor's beep.
void TypeThisMonth(gfx::ByteString<7>& typed) {
  {
    gfx::StateSaver saved;
    gfx::SetColorBlack();
    gfx::DrawText(kFieldX, kFieldY, typed);
  }
  typed = {};
  if (const std::optional<MonthKey> month = ThisMonth()) {
    typed = MonthCodeText(*month);
    gfx::DrawText(kFieldX, kFieldY, typed);
  } else {
    gfx::RefuseBeep();
  }
}

}  // namespace

bool DiskWriteTest() {
  platform::DosFile writeTest;
  writeTest.Assign(kWriteTestName);
  for (;;) {
    writeTest.RewriteText(platform::Io::Unchecked);
    if (platform::IoResult() == 0) {
      // A close that fails is a disk that failed the test; left pending, its status
      // would make the month opened next look missing, or end day entry with a report.
      writeTest.Close(platform::Io::Unchecked);
      if (platform::IoResult() == 0) return true;
    }
    if (critical::RetryAbortPrompt() != 'R') return false;
  }
}

void NoMonthFileNotice() {
  ThreeAlertBeeps();
  gfx::LayeredPanel({168, 112, 472, 255}, 2, 10, 0, 7);
  gfx::SetDrawColor(14);
  gfx::MessageBox(18, gfx::kMiddleBox, texts::kNoMonthOpen.view());
  gfx::SetDrawColor(11);
  gfx::KeyButton({210, 171, 260, 195}, AsciiBytes("Enter"));
  gfx::SetDrawColor(4);
  gfx::DrawText(263, 175, texts::kNoMonthCaption1);
  gfx::DrawText(263, 200, texts::kNoMonthCaption2);
  platform::WaitForCharacter(platform::keys::kEnter);
}

void ListMonthFiles(std::span<const std::uint8_t> extension) {
  std::string pattern = platform::GetDir(0);
  if (!pattern.ends_with('\\')) pattern += '\\';
  pattern += '*';
  pattern += AsChars(extension.first(std::min<std::size_t>(extension.size(), 4)));
  pattern.resize(std::min<std::size_t>(pattern.size(), 79));

  // The directory's own order is arbitrary on today's file systems: all names are
  // taken, put in calendar order, and the first of them fill the list.
  std::vector<std::string> found;
  platform::SearchRec search;
  for (int status = platform::FindFirst(pattern, kListAttributes, search); status == 0;
       status = platform::FindNext(search)) {
    found.push_back(search.name);
  }
  std::ranges::sort(found, ListedBefore);
  // Month files stand first, oldest to newest; when there are more than the list holds,
  // the oldest give way, so that it shows the months in use. Older ones are typed.
  const auto months = static_cast<std::size_t>(
      std::ranges::count_if(found, [](const std::string& name) { return MonthOfFileName(name).has_value(); }));
  const std::size_t first = months > kMostListed ? months - kMostListed : 0;
  const std::size_t count = std::min(found.size() - first, kMostListed);

  std::int16_t x = -100;
  std::int16_t y = 236;
  for (std::size_t i = 0; i < count; ++i) {
    std::string_view name = found[first + i];
    const std::size_t dot = name.find('.');
    std::string_view base = (dot != std::string_view::npos && dot >= 1) ? name.substr(0, dot) : name;
    base = base.substr(0, 8);
    x = static_cast<std::int16_t>(x + 130);
    if (x > 560) {
      x = 30;
      y = static_cast<std::int16_t>(y + 15);
    }
    gfx::DrawText(x, y, AsciiBytes(base));
  }
}

void OpenOrCreateMonth(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName,
                       std::optional<gfx::ByteString<7>> preset) {
  if (!DiskWriteTest()) return;
  DrawOpenMonthScreen(monthFileName);
  const gfx::ByteString<130> savedName = monthFileName;

  for (;;) {
    gfx::SetDrawColor(11);
    graph::SetVisualPage(gfx::CurrentPage());
    // Mode 2 lets only letters and digits through, so the name stays in this directory.
    gfx::ByteString<7> typed;
    do {
      if (preset) {
        typed = *std::exchange(preset, std::nullopt);
        gfx::DrawText(kFieldX, kFieldY, typed);
      } else if (gfx::EditLineUntil(gfx::EditMode::LettersAndDigits, kFieldX, kFieldY, kFieldMaxX, typed, kTodayKey)) {
        TypeThisMonth(typed);
      }
    } while (!(typed.size() >= 2 || (typed.size() == 1 && typed[0] == '0')));
    if (typed.size() == 1) return;  // "0"

    monthFileName.Assign(typed);
    UpcaseAscii(monthFileName);
    monthFileName.Append(AsciiBytes(kMonthExtension));
    gfx::ByteString<130> monthName;
    gfx::ByteString<130> yearText;
    std::int16_t days = 0;
    ParseMonthFileName(monthFileName.view(), monthName, yearText, days);

    if (std::ranges::equal(monthName.view(), InvalidMonthMark)) {
      ThreeAlertBeeps();
      gfx::DrawText(kRefusalX, kFieldY, texts::kInvalidMonth);
      monthFileName = savedName;
      platform::Delay(kRefusalShownMs);
      gfx::SetColorBlack();
      gfx::DrawText(kFieldX, kFieldY, typed);
      gfx::DrawText(kRefusalX, kFieldY, texts::kInvalidMonth);
      gfx::SetColorWhite();
      continue;
    }

    const std::string name(AsChars(monthFileName.view()));
    monthFile.Assign(name);
    if (MonthFileExists(monthFile)) return;

    const std::int32_t need = static_cast<std::int32_t>(days) * static_cast<std::int32_t>(kDayRecordBytes);
    const std::int64_t freeBytes = platform::DiskFree(0).value_or(-1);
    if (freeBytes < need) {
      DiskSpaceNotice(days, monthFile, monthFileName, savedName);
      return;
    }
    CreateMonthFile(name, days);
    return;
  }
}

}  // namespace monthlog
