#include "printer/hard_copy.h"

#include <array>
#include <initializer_list>

#include "gfx/display.h"
#include "gfx/editor.h"
#include "gfx/graph/graph.h"
#include "gfx/widgets.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/printing/printing.h"
#include "platform/timing.h"
#include "printer/texts.h"
#include "platform/key_codes.h"

namespace printer {
namespace {

// Weight of the pixel in row i of a band: the top row drives the top pin.
constexpr std::array<std::uint8_t, 8> PixelBitTable = {128, 64, 32, 16, 8, 4, 2, 1};
constexpr int kBandRows = static_cast<int>(PixelBitTable.size());
constexpr int kScreenRows = 350;

using namespace platform::keys;

// "LPT1", open for the machine's whole run.
struct PrinterDeviceFile {
  platform::DosFile file;
};

void Send(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) PrinterPutByte(b);
}

int PrintWidth() { return gfx::MonoDisplay() ? 720 : 640; }

bool LooksOffLine(std::uint8_t status) {
  return (status & platform::printing::kPrinterSelected) == 0 || (status & platform::printing::kPrinterIoError) != 0;
}

void AlertThrice() {
  for (int i = 0; i < 3; ++i) gfx::AlertBeep();
}

// True for Enter, false for Esc. An Esc with another key right behind it is the start
// of some other key and is passed over like the rest; so is a whole extended key.
bool ReadEnterOrEsc() {
  for (;;) {
    const std::uint8_t key = platform::ReadCharacterKey();
    if (key == kEnter) {
      return true;
    } else if (key == kEsc && !platform::KeyPressed()) {
      return false;
    }
  }
}

}  // namespace

void OpenPrinterDevice() {
  // The device takes every byte unchanged, which is what raw mode gives on DOS.
  PrinterDevice().Assign("LPT1");
  PrinterDevice().RewriteText();
}

platform::DosFile& PrinterDevice() { return platform::CurrentMachine().part<PrinterDeviceFile>().file; }

void HardCopy(int firstBand, int bottomRows) {
  Send({kEsc, '3', 24});  // line spacing 24/216 inch: one band
  Send({kEsc, 'l', 16});  // left margin
  const int lastBand = (kScreenRows - bottomRows) / kBandRows;
  for (int band = firstBand; band <= lastBand; ++band) PrintBand(band);
  if (bottomRows != 0) Send({kEsc, 'j', 46});  // reverse feed 46/216 inch
}

void PrintBand(int band) {
  const int width = PrintWidth();
  Send({kEsc, 'L', static_cast<std::uint8_t>(width % 256), static_cast<std::uint8_t>(width / 256)});
  for (int x = 0; x < width; ++x) PrinterPutByte(ColumnByte(x, band));
  PrinterPutByte('\n');
}

// Columns beyond the screen (the last 40 on Hercules) read as colour 0.
std::uint8_t ColumnByte(int x, int band) {
  std::uint8_t column = 0;
  for (int i = 0; i < kBandRows; ++i)
    if (graph::GetPixel(x, kBandRows * band + i) != 0) column = static_cast<std::uint8_t>(column + PixelBitTable[i]);
  return column;
}

void PrinterPutByte(std::uint8_t b) { platform::printing::BiosPrinter(0, 0, b); }

std::uint8_t PrinterStatus(int service, int printerNumber) {
  const auto port = static_cast<std::uint16_t>(printerNumber - 1);
  if (service != 1) return platform::printing::BiosPrinter(static_cast<std::uint8_t>(service), port);
  platform::Delay(1000);
  const std::uint8_t status = platform::printing::BiosPrinter(1, port);
  platform::Delay(2000);
  return status;
}

bool WaitPrinterReady(int printerNumber) {
  bool cancelled = false;
  bool notReady = false;
  do {
    std::uint8_t status = PrinterStatus(2, printerNumber);
    if (LooksOffLine(status)) {
      PrinterStatus(1, printerNumber);
      status = PrinterStatus(2, printerNumber);
    }
    const bool offLine = LooksOffLine(status);
    const bool noPaper = (status & platform::printing::kPrinterOutOfPaper) != 0;
    if (offLine) {
      AlertThrice();
      gfx::MessageBox(66, gfx::kHintBar, texts::kNotReady.view());
    }
    if (noPaper) {
      AlertThrice();
      gfx::MessageBox(67, gfx::kHintBar, texts::kOutOfPaper.view());
    }
    notReady = offLine || noPaper;
    if (notReady) cancelled = !ReadEnterOrEsc();
  } while (notReady && !cancelled);
  return !cancelled;
}

}  // namespace printer
