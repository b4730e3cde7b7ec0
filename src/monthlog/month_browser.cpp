// Menu choice 2: the days of the open month one page at a time.
//
// The browser only reads, and runs its file operations unchecked: a failure is not
// reported here but stays pending for the next write test. A failed operation has no
// effect and the browser goes on: each operation runs whatever is pending, and the
// first failure stays pending. A month file that cannot be opened has no records, so
// the browser shows no day and the closing box at once.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string_view>

#include "gfx/display.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "monthlog/browser_jumps.h"
#include "monthlog/browser_texts.h"
#include "monthlog/day_page.h"
#include "monthlog/month_file.h"
#include "monthlog/month_journal.h"
#include "monthlog/month_browser.h"
#include "monthlog/open_month.h"
#include "platform/dos_file.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "printer/hard_copy.h"

namespace monthlog {
namespace {

namespace keys = platform::keys;

enum class BrowserAction {
  None,
  Quit,
  Print,
  First,
  Last,
  Previous,
  Next,
  Stay,
  // Our own keys.
  Today,
  Calendar,
  Search,
  SearchBack,
  List,
  BackToList
};

constexpr std::uint8_t kGridColour = 3;

BrowserAction ActionForKey() {
  const auto key = static_cast<std::uint8_t>(platform::ReadKey());
  switch (key) {
    case keys::kEsc: return BrowserAction::Quit;
    case keys::kCtrlP: return BrowserAction::Print;
    case keys::kEnter: return BrowserAction::Next;
    case keys::kCtrlF: return BrowserAction::Search;
    case keys::kBackspace: return BrowserAction::BackToList;
    case keys::kExtended:
      switch (static_cast<std::uint8_t>(platform::ReadKey())) {
        case keys::kScanHome: return BrowserAction::First;
        case keys::kScanEnd: return BrowserAction::Last;
        case keys::kScanPgUp: return BrowserAction::Previous;
        case keys::kScanPgDn: return BrowserAction::Next;
        case keys::kScanF2: return BrowserAction::Today;
        case keys::kScanF3: return BrowserAction::Calendar;
        case keys::kScanF4: return BrowserAction::Search;
        case keys::kScanShiftF4: return BrowserAction::SearchBack;
        case keys::kScanF5: return BrowserAction::List;
        default: return BrowserAction::None;
      }
    default: return BrowserAction::None;
  }
}

// Runs one file operation of the browser even while an earlier failure is pending;
// that one stays pending, else the operation's own. Returns the operation's status.
template <typename Operation>
int Unchecked(Operation operation) {
  const int earlier = platform::IoResult();
  operation();
  const int own = platform::IoResult();
  platform::SetPendingIoStatus(earlier != 0 ? earlier : own);
  return own;
}

// The month on view is the open month, in the shell's month file, or another month that
// the calendar or the search went to, read in a file of the browser's own and only for
// reading: the open month and its file stay as they are.
class MonthView {
 public:
  MonthView(platform::DosFile& file, const gfx::ByteString<130>& fileName)
      : openFile_(file), openName_(fileName), file_(&file), fileName_(fileName) {
    Rewind();
  }

  const gfx::ByteString<130>& fileName() const { return fileName_; }

  // Starts reading `name` afresh, so that the end test counts from its first record.
  void ShowMonth(const gfx::ByteString<130>& name) {
    if (file_->IsOpen()) Close();
    fileName_ = name;
    if (name == openName_) {
      file_ = &openFile_;
    } else {
      otherFile_.Assign(std::string_view(reinterpret_cast<const char*>(name.bytes.data()), name.size()));
      file_ = &otherFile_;
    }
    Rewind();
  }

  // The loop goes on while the record after the one last read is in the file.
  bool BeforeEnd() { return readPosition_ < Records(); }
  // The day index is 16 bits: records past the 32767th of a damaged or foreign file
  // are never shown, so that the number on the page is always the record on view.
  std::int64_t Records() {
    std::int64_t records = 0;
    Unchecked([&] { records = file_->FileSize(platform::Io::Unchecked); });
    return std::min<std::int64_t>(records, std::numeric_limits<std::int16_t>::max());
  }

  void Rewind() {
    const auto access = file_ == &openFile_ ? platform::FileAccess::ReadWrite : platform::FileAccess::ReadOnly;
    Unchecked([&] { file_->Reset(kDayRecordBytes, access, platform::Io::Unchecked); });
    readPosition_ = 0;
  }

  void Close() {
    Unchecked([&] { file_->Close(platform::Io::Unchecked); });
  }

  // A failed read leaves the buffer as it was.
  void ReadAndShow(std::int16_t index) {
    std::array<std::uint8_t, kDayRecordBytes> bytes{};
    std::size_t read = 0;
    const int status = Unchecked([&] {
      file_->Seek(index, platform::Io::Unchecked);
      read = file_->Read(bytes, 1, platform::Io::Unchecked);
    });
    if (status == 0 && read == 1) {
      // A write-back that did not end has its record in a journal until a writer settles it.
      const std::string_view name(reinterpret_cast<const char*>(fileName_.bytes.data()), fileName_.size());
      if (const auto journal = ReadJournal(PendingJournal(".", name).value_or(std::vector<std::uint8_t>{}));
          journal && journal->dayIndex == index && FitOf(*journal, name, bytes) == JournalFit::Replay)
        bytes = journal->newRecord;
      record_ = DayRecordFromBytes(bytes);
      readPosition_ = index + 1;
    }
    gfx::CurrentPage() = 1;
    graph::SetActivePage(1);
    gfx::SetDrawColor(kGridColour);
    gfx::ClearWorkArea();
    DrawDayHeader(texts::kBrowserTitle.view(), fileName_.view(), index);
    gfx::SetDrawColor(kGridColour);
    DrawDaySlots(record_);
    gfx::SetDrawColor(kGridColour);
    gfx::MessageBox(77, gfx::kHintBar, texts::kBrowserLegend.view());
    graph::SetVisualPage(1);
  }

  const DayRecord& record() const { return record_; }

 private:
  platform::DosFile& openFile_;
  const gfx::ByteString<130>& openName_;
  platform::DosFile otherFile_;
  platform::DosFile* file_;
  gfx::ByteString<130> fileName_;
  std::int64_t readPosition_ = 0;
  DayRecord record_{};
};

void ClosingBox() {
  gfx::LayeredPanel({190, 120, 450, 225}, 8, 7, 0, 5);
  gfx::SetDrawColor(14);
  gfx::DrawText(gfx::CentreX(texts::kBrowserClosing), 145, texts::kBrowserClosing);
  gfx::KeyButton({230, 171, 280, 195}, gfx::AsciiBytes("Enter"), 0, 5);
  gfx::SetDrawColor(15);
  gfx::DrawText(283, 175, texts::kBrowserClosingCaption);
  platform::WaitForCharacter(keys::kEnter);
}

}  // namespace

void MonthBrowser(platform::DosFile& monthFile, gfx::ByteString<130>& monthFileName) {
  if (monthFileName.empty()) {
    NoMonthFileNotice();
    return;
  }
  if (!DiskWriteTest()) return;

  std::int16_t i = 0;
  BrowserAction action = BrowserAction::None;
  MonthView view(monthFile, monthFileName);
  BrowserJumps jumps;
  // After a failed read the read position lags behind; the day after the last is
  // past the end all the same.
  while (view.BeforeEnd() && i < view.Records() && action != BrowserAction::Quit) {
    if (action != BrowserAction::Stay) {
      view.ReadAndShow(i);
      jumps.Shown({view.fileName(), i});
    }
    action = BrowserAction::None;
    while (action == BrowserAction::None) action = ActionForKey();
    // The found day stays the one on view through our keys that leave it on view.
    if (action < BrowserAction::Today) jumps.OtherKey();

    switch (action) {
      case BrowserAction::Print:
        if (printer::WaitPrinterReady(1)) Unchecked([&] { PrintDayPage(view.record(), kGridColour); });
        ++i;
        break;
      case BrowserAction::First:
        if (i == 0) {
          action = BrowserAction::Stay;
        } else {
          view.Rewind();
          i = 0;
        }
        break;
      case BrowserAction::Last: i = static_cast<std::int16_t>(std::max<std::int64_t>(view.Records() - 1, 0)); break;
      case BrowserAction::Previous: {
        const std::int64_t records = view.Records();
        if (i == records - 1) {
          // Back from the last day reads from the start again; with a single record
          // that is the same day, never a record before the first.
          view.Rewind();
          i = static_cast<std::int16_t>(std::max<std::int64_t>(records - 2, 0));
        } else if (--i < 0) {
          i = 0;
          action = BrowserAction::Stay;
        }
        break;
      }
      case BrowserAction::Next: ++i; break;
      case BrowserAction::Today:
      case BrowserAction::Calendar:
      case BrowserAction::Search:
      case BrowserAction::SearchBack:
      case BrowserAction::List:
      case BrowserAction::BackToList: {
        const BrowserPlace here{view.fileName(), i};
        std::optional<BrowserPlace> next;
        switch (action) {
          case BrowserAction::Today: next = jumps.Today(here, view.Records()); break;
          case BrowserAction::Calendar: next = jumps.Calendar(here); break;
          case BrowserAction::Search: next = jumps.Search(here, SearchDirection::Forward); break;
          case BrowserAction::SearchBack: next = jumps.Search(here, SearchDirection::Backward); break;
          case BrowserAction::List: next = jumps.List(here); break;
          default: next = jumps.BackToList(here); break;
        }
        if (!next) {
          // Backspace without a list is ignored, as the design's browser ignores it.
          action = BrowserAction::Stay;
          break;
        }
        view.ShowMonth(next->fileName);
        i = next->dayIndex;
        action = BrowserAction::None;
        break;
      }
      default: break;
    }
  }
  view.Close();
  // A printout leaves its own page active behind the page on view; the box must show.
  graph::SetActivePage(gfx::CurrentPage());
  ClosingBox();
}

}  // namespace monthlog
