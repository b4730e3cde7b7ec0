// The shell's own boxes: the title notice, the title panel, the exit question and the
// closing screen.

#include "gfx/byte_string.h"
#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/graph/graph.h"
#include "gfx/screen_image.h"
#include "gfx/text.h"
#include "gfx/widgets.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"
#include "shell/boxes.h"
#include "shell/shell_state.h"
#include "shell/texts.h"

namespace shell {
namespace {

using gfx::AsciiBytes;

// An Enter or Esc button with its ASCII label, edged in the boxes' brown.
void KeyButton(gfx::Rect r, std::string_view label) { gfx::KeyButton(r, AsciiBytes(label), 0, 6); }

}  // namespace

// Waits for Enter before returning, because RunProgram closes the graphics straight afterwards and
// the notice would vanish unread.
void ShowTitleMissingNotice() {
  gfx::AlertBeep();
  gfx::LayeredPanel({168, 88, 472, 215}, 7, 15, 0, 6);
  gfx::SetDrawColor(14);
  gfx::DrawText(gfx::CentreX(texts::kTitleMissing1), 110, texts::kTitleMissing1);
  gfx::DrawText(gfx::CentreX(texts::kTitleMissing2), 135, texts::kTitleMissing2);
  KeyButton({245, 171, 295, 195}, "Enter");
  gfx::SetDrawColor(10);
  gfx::DrawText(298, 175, texts::kTitleMissingCaption);
  platform::WaitForCharacter(platform::keys::kEnter);
}

// Draws the panel on the active page only to capture it: RunProgram clears that page again, and
// RunMainMenu puts the saved image back at (185, 110). TitlePanelImage() must have been sized
// beforehand, as StartUp does.
void BuildTitlePanel() {
  gfx::BevelButton({185, 110, 461, 245}, 3, 15, 8);
  gfx::BevelButton({195, 118, 451, 237}, 1, 8, 15);
  gfx::LoadScreenImage(208, 120, "TITLE6.FIG");
  graph::GetImage(185, 110, 461, 245, TitlePanelImage());
}

// Enter means stay and Esc means leave; other keys keep the question open. On false, RunMainLoop
// sets its choice to '1' merely to keep looping, and the day entry screen does not open.
bool ConfirmExit() {
  gfx::AlertBeep();
  gfx::LayeredPanel({168, 112, 472, 255}, 7, 15, 0, 6);
  gfx::SetDrawColor(14);
  gfx::MessageBox(27, gfx::kMiddleBox, texts::kExitQuestion.view());
  gfx::SetDrawColor(11);
  KeyButton({210, 171, 260, 195}, "Enter");
  gfx::SetDrawColor(11);
  gfx::DrawText(263, 175, texts::kExitEnterCaption);
  KeyButton({210, 201, 260, 225}, " Esc ");
  gfx::SetDrawColor(11);
  gfx::DrawText(263, 205, texts::kExitEscCaption);
  gfx::SetColorWhite();
  for (;;) {
    const std::uint8_t key = platform::ReadCharacterKey();
    if (key == platform::keys::kEnter) return false;
    // An Esc with more keys behind it is the start of a key sequence, not a choice.
    if (key == platform::keys::kEsc && !platform::KeyPressed()) return true;
  }
}

// Returns as soon as the panel is drawn. RunProgram follows it with PauseForKey, without which the
// graphics would close at once.
void ShowClosingScreen() {
  gfx::AlertBeep();
  gfx::LayeredPanel({150, 95, 490, 280}, 5, 13, 0, 3);
  struct Line {
    std::uint8_t colour;
    std::int16_t y;
    std::span<const std::uint8_t> text;
  };
  // Each row gives colour, y and text; x is worked out while drawing, so a reworded line is
  // centred again by itself.
  const Line lines[] = {
      {15, 125, texts::kClosing1.view()}, {14, 148, texts::kClosing2.view()}, {6, 178, texts::kClosing3.view()},
      {1, 205, texts::kClosing4.view()},  {1, 225, texts::kClosing5.view()},  {1, 245, texts::kClosing6.view()},
  };
  for (std::size_t i = 0; i < std::size(lines); ++i) {
    gfx::SetDrawColor(lines[i].colour);
    std::int16_t x = gfx::CentreX(lines[i].text);
    // Only the last row, the one at y = 245, sits 3 pixels to the right of its centred position.
    if (i + 1 == std::size(lines)) x += 3;
    gfx::DrawText(x, lines[i].y, lines[i].text);
  }
}

}  // namespace shell
