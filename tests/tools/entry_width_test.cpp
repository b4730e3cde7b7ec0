// import's width limit is the one day entry keeps: what the line editor lets one type
// into a slot, and not a cell more.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "month_data.h"
#include "monthlog/day_page.h"
#include "monthlog/month_file.h"
#include "monthlog/day_entry.h"
#include "platform/dos_test_support.h"
#include "platform/headless/key_script.h"
#include "platform/machine.h"
#include "platform/printing/printing.h"
#include "printer/hard_copy.h"
#include "support/key_feed.h"

namespace {

class EntryWidthTest : public dos_test::InTempDirectory {};

// Types `typed` (key script notation) into slot 1 of day 1 and returns what was kept.
std::vector<std::uint8_t> TypedIntoSlot(const std::string& typed) {
  std::string script = "1<Enter>1<Space>" + typed + "<Enter>";
  for (int slot = 2; slot <= monthlog::kSlotCount; ++slot) script += "<Enter>";
  script += "<Ctrl+C>0<Enter>";
  auto backend = std::make_unique<testing_support::KeyFeedBackend>();
  for (const auto& item : platform::headless::ParseKeyScript(script, "test"))
    if (item.kind == platform::headless::ScriptItem::Kind::Key) backend->keys.push_back(item.key);
  platform::Config config;
  platform::Machine machine(std::move(backend), config);
  platform::MachineScope scope(machine);
  gfx::InitDisplay();
  gfx::SetScreenViewPort();
  printer::OpenPrinterDevice();
  platform::DosFile monthFile;
  monthFile.Assign("JAN2026.DTA");
  gfx::ByteString<130> name(gfx::AsciiBytes("JAN2026.DTA"));
  monthlog::DayEntryScreen(monthFile, name);
  std::ifstream in("JAN2026.DTA", std::ios::binary);
  const std::string month(std::istreambuf_iterator<char>(in), {});
  return {month.begin() + 1, month.begin() + 1 + static_cast<unsigned char>(month[0])};
}

TEST_F(EntryWidthTest, ImportTakesNoWiderEntryThanDayEntryLetsOneType) {
  struct Case {
    const char* name;
    std::string typed;
  } cases[] = {
      {"ASCII letters", "`" + std::string(80, 'a')},
      // Thirty consonants with a vowel over them, then bare ones: the marks take no cell
      // (the national layout's d and b).
      {"Thai with marks",
       [] {
         std::string keys;
         for (int i = 0; i < 30; ++i) keys += "db";
         return keys + std::string(50, 'd');
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeFile("JAN2026.DTA", std::string(31 * monthlog::kDayRecordBytes, '\0'));
    const std::vector<std::uint8_t> kept = TypedIntoSlot(c.typed);
    EXPECT_EQ(tool::TextCells(kept), tool::kDayPageCells);
  }
}

}  // namespace
