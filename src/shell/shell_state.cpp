#include "shell/shell_state.h"

#include "platform/machine.h"

namespace shell {
namespace {

struct ShellState {
  gfx::ByteString<130> month_file_name{};
  std::uint16_t last_menu_item = 1;
  std::int16_t tune_slowness = 1;
  std::uint16_t tune_pending = 1;
  std::vector<std::uint8_t> item_image_buffer;
  std::vector<std::uint8_t> title_panel_image;
};
ShellState& State() { return platform::CurrentMachine().part<ShellState>(); }

}  // namespace

gfx::ByteString<130>& MonthFileName() { return State().month_file_name; }
std::uint16_t& LastMenuItem() { return State().last_menu_item; }
std::int16_t& TuneSlowness() { return State().tune_slowness; }
std::uint16_t& TunePending() { return State().tune_pending; }
std::vector<std::uint8_t>& ItemImageBuffer() { return State().item_image_buffer; }
std::vector<std::uint8_t>& TitlePanelImage() { return State().title_panel_image; }

}  // namespace shell
