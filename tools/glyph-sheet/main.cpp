// glyph-sheet: draws every glyph of the font through the program's own text output,
// labelled with its code, with sample lines of Thai and Latin text, into a PNG.
//   glyph-sheet OUT.png [SCALE]

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/charset.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "gfx/text_literal.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace {

// Sheet colours: paper, the cell's own rows 0-13, labels and base letters, ink.
constexpr int kCellTint = 7, kLabel = 8, kInk = 15;  // paper is colour 0
// The index is a pixel's colour number. Ink, 15, is black so that glyphs print dark on white
// paper; the entries the sheet does not draw with are black too, so a stray colour would show.
constexpr std::uint8_t kRgb[16][3] = {
    {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {228, 232, 240},
    {150, 150, 150}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

constexpr int kScreenWidth = 640, kScreenHeight = 350;
// Thirteen entries of 48 pixels and the left margin of 4 take 628 of the 640 columns, and (350 -
// 10) / 30 gives 11 rows, so a full screen holds 143 entries.
constexpr int kEntryWidth = 48, kRowHeight = 30, kPerRow = 13;
constexpr std::uint8_t kBase = *gfx::CodeForUnicode(U'อ');  // the letter marks are shown on

void Text(int x, int y, std::span<const std::uint8_t> text, int colour) {
  graph::SetColor(colour);
  gfx::DrawText(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), text);
}

void Tint(int x, int y) {
  graph::SetFillStyle(graph::kSolidFill, kCellTint);
  graph::Bar(x, y, x + 7, y + 13);
}

// One entry: the code number, then the glyph in its cell; a mark and SARA AM are shown
// on the base letter in the cell before.
void Entry(int x, int y, std::uint8_t code) {
  std::string label = std::to_string(code);
  // Right-aligns the number, at 8 pixels a digit, to end at x + 24: 7 starts at x + 16 and 255 at
  // x. That leaves 4 pixels before the cell at x + 28.
  Text(x + 24 - 8 * static_cast<int>(label.size()), y, gfx::AsciiBytes(label), kLabel);
  int cell = x + 28;
  Tint(cell, y);
  // These codes need a letter to sit on. The base takes the first cell and the glyph is drawn 8
  // pixels further on, where the text position would be after that letter. The kOverhangBase code
  // has its second cell tinted as well; a plain mark does not.
  if (gfx::IsNonSpacingMark(code) || code == gfx::kOverhangBase) {
    const std::uint8_t base[] = {code == 92 ? std::uint8_t{'x'} : kBase};
    Text(cell, y, base, kLabel);
    cell += 8;
    if (code == gfx::kOverhangBase) Tint(cell, y);
  }
  graph::SetColor(kInk);
  std::int16_t gx = static_cast<std::int16_t>(cell), gy = static_cast<std::int16_t>(y);
  gfx::DrawGlyph(code, ' ', gx, gy);
}

// Copies the page, one byte a pixel, because main clears the screen for the next part while this
// one has to stay in the sheet.
std::vector<std::uint8_t> Grab() {
  auto& video = platform::CurrentMachine().video();
  const std::uint8_t* page = video.Page(0);
  return std::vector<std::uint8_t>(page, page + kScreenWidth * kScreenHeight);
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& pixels, int width, int height, int scale) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here, where setjmp then returns non-zero; the struct
  // and the file are released and the caller gets false. It has to stand before the calls that
  // write.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, width * scale, height * scale, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Holds one output line of 3 bytes a pixel. At scale 3, source pixel 2 fills output columns 6 to
  // 8, bytes 18 to 26, and the finished line is written 3 times.
  std::vector<png_byte> row(static_cast<std::size_t>(width * scale * 3));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      for (int s = 0; s < scale; ++s)
        for (int k = 0; k < 3; ++k) row[((x * scale + s) * 3) + k] = kRgb[pixels[y * width + x] & 15][k];
    for (int s = 0; s < scale; ++s) png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may not reach the disk before fclose, so a full disk can show up here first.
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(argc < 2 ? stderr : stdout, "usage: glyph-sheet OUT.png [SCALE]\n");
    return argc < 2 ? 2 : 0;
  }
  int scale = argc > 2 ? std::atoi(argv[2]) : 3;
  if (scale < 1 || scale > 8) scale = 3;

  platform::Machine machine(std::make_unique<platform::NullBackend>(), platform::Config{});
  platform::MachineScope scope(machine);
  graph::InitGraph(graph::kVga, graph::kVgaMed);

  std::vector<std::uint8_t> codes;
  for (int c = 0; c < 256; ++c)
    if (gfx::HasGlyph(static_cast<std::uint8_t>(c))) codes.push_back(static_cast<std::uint8_t>(c));

  // The grid, one screen at a time; then the samples.
  const int rowsPerScreen = (kScreenHeight - 10) / kRowHeight;
  std::vector<std::uint8_t> sheet;
  int height = 0;
  std::size_t next = 0;
  while (next < codes.size()) {
    graph::ClearViewPort();
    int row = 0;
    for (; row < rowsPerScreen && next < codes.size(); ++row)
      for (int col = 0; col < kPerRow && next < codes.size(); ++col)
        Entry(4 + col * kEntryWidth, 10 + row * kRowHeight, codes[next++]);
    auto screen = Grab();
    // row counts the rows begun, a partly filled last one included. With 57 glyphs left it is 5,
    // so 160 lines are kept and the blank rest of the screen is dropped.
    int used = 10 + row * kRowHeight;
    sheet.insert(sheet.end(), screen.begin(), screen.begin() + used * kScreenWidth);
    height += used;
  }

  graph::ClearViewPort();
  static constexpr auto kThaiSample = LB_TEXT("ที่นี่ น้ำ กี่ ผู้ใหญ่ ปั้น ฤาษี สิทธิ์ พันธุ์ เก็บ กรุงเทพฯ");
  static constexpr auto kThaiAlphabet = LB_TEXT("กขคฆงจฉชซฌญฎฏฐฑฒณดตถทธนบปผฝพฟภมยรฤลวศษสหฬอฮ ะาำเแโใไๆฯ");
  static constexpr auto kPangram = LB_TEXT("The quick brown fox jumps over the lazy dog. 0123456789");
  static constexpr auto kAccents = LB_TEXT("Ça fête: où êtes-vous? É È ï î ä â à ü û ù ô ë è é");
  static constexpr auto kLog = LB_TEXT("บันทึกประจำวัน วันจันทร์ที่ 12 มกราคม 2538 เวลา 08.00-09.59");
  int y = 12;
  for (auto text : {kThaiSample.view(), kThaiAlphabet.view(), kLog.view()}) {
    Text(8, y, text, kInk);
    y += 28;
  }
  Text(8, y, kPangram.view(), kInk);
  y += 28;
  Text(8, y, kAccents.view(), kInk);
  y += 28;
  auto screen = Grab();
  // y has gone from 12 in five steps of 28 to 152, so 152 lines are added. height has to stay
  // equal to the lines in sheet, because WritePng indexes the pixels by it.
  sheet.insert(sheet.end(), screen.begin(), screen.begin() + y * kScreenWidth);
  height += y;

  if (!WritePng(argv[1], sheet, kScreenWidth, height, scale)) {
    std::fprintf(stderr, "glyph-sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
