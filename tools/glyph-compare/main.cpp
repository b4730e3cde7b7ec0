// glyph-compare: sample words of every group of Thai letters that look alike, each
// drawn by the program's own face at 1x and 3x and, beside it, by a Thai typeface from
// the system (fonts-thai-tlwg) scaled so that its consonants stand as tall as ours.
// A reader compares the two to see whether our pixels tell the letters apart.
//   glyph-compare OUT.png [FONT]      (FONT: a Pango family, default "Loma")

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/charset.h"
#include "gfx/graph/graph.h"
#include "gfx/text.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace {

struct Group {
  const char* letters;  // what the group is about
  const char* words;    // words in which a reader meets them
};

// Each row: letters a reader tells apart by one feature, in words that use them.
constexpr Group kGroups[] = {
    {"ข ช ซ", "ขาย ชาย ซ้าย ขวา ชวน ซวย"},
    {"บ ป ษ", "บ้าน ป่า ภาษา บาป ปาก"},
    {"ข ย บ", "ขาว ยาว บาง ยุง ขุด"},
    {"ค ด ต", "คน ดี ตา ดุด่า ตัดต่อ"},
    {"ผ ฝ พ ฟ", "ผ้า ฝ้าย พ่อ ฟ้า ผึ้ง ฝน"},
    {"ก ถ ภ ฤ", "กา ถ้า ภาพ ฤดู ถนน ภูเขา"},
    {"อ ฮ", "อาหาร ฮา อ่อน ฮ่องกง"},
    {"ฎ ฏ ญ ฐ", "กฎ ปฏิทิน ญาติ ฐาน กฎหมาย"},
    {"ธ ร", "ธง รถ ธรรม ราชา"},
    {"น ม", "นม มาก นาม มัน"},
    {"ว ร", "วัน รัก ราว วาร"},
    {"ห ฬ", "หา จุฬา กีฬา หัว"},
    {"marks", "ป่า ฝ่าย ฟ้า ปี่ ฟื้น ฬ่อ"},
    {"vowels", "มิ มี มึ มือ ปิ่น ที่ นี้ น้ำ คำ"},
    {"words 1", "ขาย ยาย บาย ชาย ซ้าย ป้าย ผ้า ฝ้าย"},
    {"words 2", "พ่อ ฟ้า ใหญ่ ฐาน ธง ลม สม ศึก"},
    {"words 3", "คน เก่าๆ กรุงเทพฯ ยินดี ขวา ชั่วโมง"},
};

constexpr int kThaiCapRows = 9;  // our consonants stand on rows 3-11
constexpr int kLineRows = 28;    // a line with its marks, as the help viewer spaces them
constexpr int kMargin = 12;

// Our face: the words drawn by DrawText on the page, copied as black pixels.
// y is where the top of ก goes.
void DrawOurs(cairo_t* cr, std::string_view utf8, double x, double y, int scale) {
  std::vector<std::uint8_t> code(utf8.size());
  gfx::Utf8Encoding e = gfx::EncodeUtf8(utf8, code);
  code.resize(e.length);
  graph::ClearViewPort();
  graph::SetColor(15);
  gfx::DrawText(8, 12, code);
  auto& video = platform::CurrentMachine().video();
  const std::uint8_t* page = video.Page(graph::GetActivePage());
  cairo_set_source_rgb(cr, 0, 0, 0);
  constexpr int kTopOfKoKai = 12 + 3;  // page row of the top of ก
  for (int py = 0; py < 12 + 18; ++py)
    for (int px = 0; px < video.width(); ++px)
      if (page[py * video.width() + px] != 0)
        cairo_rectangle(cr, x + (px - 8) * scale, y + (py - kTopOfKoKai) * scale, scale, scale);
  cairo_fill(cr);
}

// Pango's consonant height for a font size, in pixels: the ink of ก.
double ConsonantHeight(PangoLayout* layout) {
  pango_layout_set_text(layout, "ก", -1);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  return ink.height;
}

// The reference: the same words by the system's typeface, its ก as tall as ours and
// its top at y.
void DrawReference(cairo_t* cr, const char* family, const char* utf8, double x, double y, int scale) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, family);
  const double want = kThaiCapRows * scale;
  double size = want;
  for (int i = 0; i < 4; ++i) {  // the ink scales with the size: a few steps settle it
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    double got = ConsonantHeight(layout);
    if (got <= 0) break;
    size *= want / got;
  }
  pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, "ก", -1);
  PangoRectangle ink, logical;
  pango_layout_get_pixel_extents(layout, &ink, &logical);
  const double inkTop = ink.y;  // ก's top in the layout; ours is row 3
  pango_layout_set_text(layout, utf8, -1);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_move_to(cr, x, y - inkTop);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

void Label(cairo_t* cr, const char* text, double x, double y) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 9");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text, -1);
  cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(argc < 2 ? stderr : stdout, "usage: glyph-compare OUT.png [FONT]\n");
    return argc < 2 ? 2 : 0;
  }
  const char* family = argc > 2 ? argv[2] : "Loma";

  platform::Machine machine(std::make_unique<platform::NullBackend>(), platform::Config{});
  platform::MachineScope scope(machine);
  graph::InitGraph(graph::kVga, graph::kVgaMed);

  // Columns: the group, ours 1x, theirs 1x, ours 3x, theirs 3x.
  const int labelWidth = 70, small = 300, large = 860;
  const int width = kMargin + labelWidth + 2 * small + 2 * large + kMargin;
  const int rowHeight = 3 * kLineRows + 16;
  const int height = kMargin + 20 + static_cast<int>(std::size(kGroups)) * rowHeight + kMargin;

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  const double colOurs1 = kMargin + labelWidth, colTheirs1 = colOurs1 + small;
  const double colOurs3 = colTheirs1 + small, colTheirs3 = colOurs3 + large;
  std::string theirs = std::string(family) + " (fonts-thai-tlwg)";
  Label(cr, "ours 1x", colOurs1, kMargin);
  Label(cr, theirs.c_str(), colTheirs1, kMargin);
  Label(cr, "ours 3x", colOurs3, kMargin);
  Label(cr, theirs.c_str(), colTheirs3, kMargin);

  double y = kMargin + 20;
  for (const Group& group : kGroups) {
    if (y > kMargin + 20) {
      cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
      cairo_rectangle(cr, kMargin, y - 4, width - 2 * kMargin, 1);
      cairo_fill(cr);
    }
    // The top of ก at the same height in all four, with room above for lifted marks.
    const double top = y + 3 * 13;
    Label(cr, group.letters, kMargin, top);
    DrawOurs(cr, group.words, colOurs1, top, 1);
    DrawReference(cr, family, group.words, colTheirs1, top, 1);
    DrawOurs(cr, group.words, colOurs3, top, 3);
    DrawReference(cr, family, group.words, colTheirs3, top, 3);
    y += rowHeight;
  }

  cairo_destroy(cr);
  cairo_status_t status = cairo_surface_write_to_png(surface, argv[1]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "glyph-compare: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
