/*
 * Sets up graphics mode and carries the display settings that drawing code shares, held per
 * machine. InitDisplay has to come before other drawing, since it decides the mono flag that
 * SetDrawColor and SetScreenViewPort consult. StateSaver brackets a drawing step, reading colour
 * and viewport at its start and restoring them at scope end.
 */
#include "gfx/display.h"

#include "gfx/graph/graph.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace gfx {
namespace {

struct DisplayState {
  bool monoDisplay = false;
  std::uint16_t currentPage = 0;
  KeyRecord lastKey{};
};
DisplayState& State() { return platform::CurrentMachine().part<DisplayState>(); }

}  // namespace

bool& MonoDisplay() { return State().monoDisplay; }
std::uint16_t& CurrentPage() { return State().currentPage; }
KeyRecord& LastKey() { return State().lastKey; }

void InitDisplay() {
  MonoDisplay() = false;
  int driver = graph::kDetect, mode = 0;
  graph::DetectGraph(driver, mode);
  if (driver == graph::kHercMono) {
    MonoDisplay() = true;
  } else {
    // Whatever else was detected, the driver and mode are replaced by VGA medium.
    driver = graph::kVga;
    mode = graph::kVgaMed;
  }
  graph::InitGraph(driver, mode);
  graph::SetFillStyle(graph::kSolidFill, graph::GetColor());
}

// Only the number changes; no page is selected here.
void TogglePage(std::uint16_t& page) {
  ++page;
  if (page > 1) page = 0;
}

void SetDrawColor(std::uint8_t colour) {
  if (MonoDisplay() && colour != 0) colour = 15;
  graph::SetColor(colour);
}

void SetColorBlack() { SetDrawColor(0); }
void SetColorWhite() { SetDrawColor(15); }
void ClearView() { graph::ClearViewPort(); }
void SetBackground(int colour) { graph::SetBkColor(colour); }

void SetScreenViewPort() {
  graph::SetViewPort(0, 0, graph::GetMaxX(), graph::GetMaxY(), true);
  if (MonoDisplay()) graph::SetViewPort(40, 0, graph::GetMaxX(), graph::GetMaxY(), true);
}

StateSaver::StateSaver() : colour_(graph::GetColor()) { graph::GetViewSettings(viewport_); }

StateSaver::~StateSaver() {
  graph::SetViewPort(viewport_.x1, viewport_.y1, viewport_.x2, viewport_.y2, viewport_.clip);
  // Set directly, not through SetDrawColor, so that the mono rule cannot alter the saved colour.
  graph::SetColor(colour_);
}

void ReadBiosKey() {
  platform::KeyEvent key = platform::ReadBiosKeyEvent();
  LastKey() = KeyRecord{key.ascii, key.scan};
}

}  // namespace gfx
