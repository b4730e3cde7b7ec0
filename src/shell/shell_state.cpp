/*
 * Keeps the shell's run-wide values in one struct owned by the current machine and hands out
 * references, so callers read and assign through the same functions.
 */
#include "shell/shell_state.h"

#include "platform/machine.h"

namespace shell {
namespace {

struct ShellState {
  gfx::ByteString<130> monthFileName{};
  std::uint16_t lastMenuItem = 1;
  std::int16_t tuneSlowness = 1;
  std::uint16_t tunePending = 1;
  // Both buffers start empty; StartUp sizes them before any menu or title drawing.
  std::vector<std::uint8_t> itemImageBuffer;
  std::vector<std::uint8_t> titlePanelImage;
};
ShellState& State() { return platform::CurrentMachine().part<ShellState>(); }

}  // namespace

gfx::ByteString<130>& MonthFileName() { return State().monthFileName; }
std::uint16_t& LastMenuItem() { return State().lastMenuItem; }
std::int16_t& TuneSlowness() { return State().tuneSlowness; }
std::uint16_t& TunePending() { return State().tunePending; }
std::vector<std::uint8_t>& ItemImageBuffer() { return State().itemImageBuffer; }
std::vector<std::uint8_t>& TitlePanelImage() { return State().titlePanelImage; }

}  // namespace shell
