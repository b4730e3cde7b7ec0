#pragma once
// The help viewer: F1 from the menu offers the help text, which is read from HELP.VGA
// and shown one page of ten lines at a time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gfx/byte_string.h"
#include "gfx/rect.h"
#include "platform/dos_file.h"

namespace help {

inline constexpr std::size_t kLinesPerPage = 10;
inline constexpr std::size_t kLineCapacity = 160;

// One record of HELP.VGA: ten line slots of 161 bytes, line 1 first.
struct HelpPage {
  std::array<gfx::ByteString<kLineCapacity>, kLinesPerPage> lines{};
};
static_assert(sizeof(HelpPage) == 1610);
inline constexpr std::uint16_t kHelpPageBytes = sizeof(HelpPage);

inline constexpr char kHelpFileName[] = "HELP.VGA";

enum class HelpChoice { Back, Open };

// The F1 entry: the prompt, then the viewer when the user asks for it.
void ShowHelp();
// The prompt box; Enter opens the help text, Esc goes back.
HelpChoice AskHelpPrompt();
// Opens the help file for reading in pages; true when that reported no error.
bool HelpFileOpens(platform::DosFile& file);
void RunHelpViewer(platform::DosFile& file);
// The ten lines of a page in the current colour.
void DrawHelpPage(const HelpPage& page);
// A message box whose text stands one row higher.
void DrawKeyLegendBar(int cells, gfx::Rect r, std::span<const std::uint8_t> text);

}  // namespace help
