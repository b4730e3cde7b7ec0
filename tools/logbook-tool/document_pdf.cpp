// The document as an A4 PDF: Pango shapes the Thai and breaks its lines, cairo writes the
// glyphs with their text, so the PDF can be searched and copied from.

#include <cairo-pdf.h>
#include <pango/pangocairo.h>

#include <memory>

#include "document.h"
#include "monthlog/month_file.h"

// fontconfig keeps what it has read of the typefaces until the process ends, some of it
// where the leak checker of a sanitizer build cannot see it held.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace tool {

namespace {

constexpr double kPageWidth = 595.276;  // A4, in points
constexpr double kPageHeight = 841.890;
constexpr double kMargin = 56.693;                   // 20 mm at the sides
constexpr double kTop = 42.520;                      // 15 mm above and below
constexpr double kBottom = kPageHeight - kTop - 22;  // and the page number
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kTimeColumn = 80;
constexpr double kHeadingGap = 5;  // from the heading to the first slot
constexpr double kDayGap = 14;     // between days
constexpr double kRowGap = 1;

// Laksaman is fonts-thai-tlwg's face of the Thai official documents' type; the others
// stand in when it is missing.
constexpr char kFamilies[] = "Laksaman,Garuda,Loma,Norasi";

struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, Unref>;
struct FontDescriptionDeleter {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

FontPtr Font(double sizePoints, bool bold = false) {
  FontPtr font(pango_font_description_from_string(kFamilies));
  pango_font_description_set_absolute_size(font.get(), sizePoints * PANGO_SCALE);
  if (bold) pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
  return font;
}

LayoutPtr MakeLayout(PangoContext* context, const PangoFontDescription* font, const std::string& text,
                     double widthPoints = -1) {
  LayoutPtr layout(pango_layout_new(context));
  pango_layout_set_font_description(layout.get(), font);
  if (widthPoints > 0) {
    pango_layout_set_width(layout.get(), pango_units_from_double(widthPoints));
    pango_layout_set_wrap(layout.get(), PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
  return layout;
}

double Height(PangoLayout* layout) {
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  return pango_units_to_double(height);
}
double Baseline(PangoLayout* layout) { return pango_units_to_double(pango_layout_get_baseline(layout)); }
double Width(PangoLayout* layout) {
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  return pango_units_to_double(width);
}

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

struct DayBlock {
  LayoutPtr heading;
  std::array<LayoutPtr, 10> entries;  // null for an empty slot
  std::array<double, 10> rowHeights{};
  double height = 0;
};

// Each run of glyphs goes to cairo as one cluster with its text. cairo then writes the
// run's text beside its glyphs (ActualText), so a reader of the PDF takes the text as it
// was typed: Thai marks, which the typeface moves about above and below their
// consonants, would otherwise be taken one by one at their drawn places and split
// words with spaces that are not there.
void Draw(cairo_t* cr, PangoLayout* layout, double x, double y) {
  const char* text = pango_layout_get_text(layout);
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  std::vector<cairo_glyph_t> glyphs;
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;  // the end of a line
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    const double baseline = y + pango_units_to_double(pango_layout_iter_get_baseline(iter));
    double pen = x + pango_units_to_double(logical.x);
    const PangoGlyphString* string = run->glyphs;
    glyphs.clear();
    for (int g = 0; g < string->num_glyphs; ++g) {
      const PangoGlyphInfo& info = string->glyphs[g];
      if (!(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) && info.glyph != PANGO_GLYPH_EMPTY)
        glyphs.push_back({info.glyph, pen + pango_units_to_double(info.geometry.x_offset),
                          baseline + pango_units_to_double(info.geometry.y_offset)});
      pen += pango_units_to_double(info.geometry.width);
    }
    if (glyphs.empty()) continue;
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font)));
    const cairo_text_cluster_t cluster{run->item->length, static_cast<int>(glyphs.size())};
    cairo_show_text_glyphs(cr, text + run->item->offset, run->item->length, glyphs.data(),
                           static_cast<int>(glyphs.size()), &cluster, 1, cairo_text_cluster_flags_t{});
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
}

}  // namespace

PdfResult PdfDocument(const Document& document) {
  PdfResult result;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &result.bytes, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, document.title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "logbook-tool " LOGBOOK_VERSION);
  cairo_t* cr = cairo_create(surface);
  PangoContext* context = pango_cairo_create_context(cr);
  // Sizes are points, and the page is measured in points.
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_language(context, pango_language_from_string("th"));

  const FontPtr titleFont = Font(18, true), headingFont = Font(16, true), timeFont = Font(11), entryFont = Font(14),
                footFont = Font(11);
  PangoFont* font = pango_font_map_load_font(pango_context_get_font_map(context), context, entryFont.get());
  if (!font || !pango_font_has_char(font, U'ก'))
    result.warning = "no Thai typeface found: install the package fonts-thai-tlwg";
  if (font) g_object_unref(font);

  std::array<LayoutPtr, 10> times;
  for (int slot = 1; slot <= monthlog::kSlotCount; ++slot)
    times[static_cast<std::size_t>(slot - 1)] = MakeLayout(context, timeFont.get(), SlotTimes(slot));
  const double entryWidth = kContentWidth - kTimeColumn;

  std::vector<DayBlock> blocks(document.days.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    DayBlock& block = blocks[i];
    const DocumentDay& day = document.days[i];
    block.heading = MakeLayout(context, headingFont.get(), ThaiDayHeading(day.date), kContentWidth);
    block.height = Height(block.heading.get()) + kHeadingGap;
    for (std::size_t s = 0; s < block.entries.size(); ++s) {
      double row = Height(times[s].get());
      if (!day.entries[s].empty()) {
        block.entries[s] = MakeLayout(context, entryFont.get(), day.entries[s], entryWidth);
        row = std::max(row, Height(block.entries[s].get()));
      }
      block.rowHeights[s] = row + kRowGap;
      block.height += row + kRowGap;
    }
  }

  // Days follow each other down the page. A day that does not fit goes to the next page
  // whole, unless it takes more than half a page: then the rows that fit stay and the
  // rest go on under its heading, marked as continued, so that full days do not leave
  // half pages empty.
  const LayoutPtr title = MakeLayout(context, titleFont.get(), document.title, kContentWidth);
  const double firstTop = kTop + Height(title.get()) + 10;
  struct Piece {
    std::size_t day = 0, firstRow = 0, endRow = 0;
    double top = 0;
    bool continued = false;
  };
  std::vector<std::vector<Piece>> pages(1);
  double y = firstTop;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const DayBlock& block = blocks[i];
    const double headingHeight = Height(block.heading.get()) + kHeadingGap;
    std::size_t row = 0;
    bool continued = false;
    while (row < block.rowHeights.size()) {
      double rest = headingHeight;
      for (std::size_t r = row; r < block.rowHeights.size(); ++r) rest += block.rowHeights[r];
      if (y + rest <= kBottom) {
        pages.back().push_back({i, row, block.rowHeights.size(), y, continued});
        y += rest + kDayGap;
        break;
      }
      std::size_t fit = row;
      for (double bottom = y + headingHeight;
           fit < block.rowHeights.size() && bottom + block.rowHeights[fit] <= kBottom;)
        bottom += block.rowHeights[fit++];
      const bool emptyPage = pages.back().empty();
      if (emptyPage && fit == row) ++fit;  // a row taller than a page still goes somewhere
      if (emptyPage || (fit - row >= 3 && block.height > (kBottom - kTop) / 2)) {
        pages.back().push_back({i, row, fit, y, continued});
        row = fit;
        continued = true;
      }
      pages.emplace_back();
      y = kTop;
    }
  }

  const std::string pageCount = std::to_string(pages.size());
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p == 0) {
      cairo_set_source_rgb(cr, 0, 0, 0);
      Draw(cr, title.get(), kMargin, kTop);
      if (blocks.empty()) {
        const LayoutPtr none = MakeLayout(context, entryFont.get(), "ไม่มีบันทึกในช่วงนี้");
        Draw(cr, none.get(), kMargin, firstTop);
      }
    }
    for (const Piece& piece : pages[p]) {
      const DayBlock& block = blocks[piece.day];
      cairo_set_source_rgb(cr, 0, 0, 0);
      LayoutPtr continuedHeading;
      if (piece.continued)
        continuedHeading = MakeLayout(context, headingFont.get(),
                                      ThaiDayHeading(document.days[piece.day].date) + " (ต่อ)", kContentWidth);
      PangoLayout* heading = piece.continued ? continuedHeading.get() : block.heading.get();
      Draw(cr, heading, kMargin, piece.top);
      double rowTop = piece.top + Height(heading) + kHeadingGap;
      cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
      cairo_set_line_width(cr, 0.5);
      cairo_move_to(cr, kMargin, rowTop - kHeadingGap / 2);
      cairo_line_to(cr, kMargin + kContentWidth, rowTop - kHeadingGap / 2);
      cairo_stroke(cr);
      for (std::size_t s = piece.firstRow; s < piece.endRow; ++s) {
        cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
        // The times stand on the first line of their entry.
        const double timeDrop = block.entries[s] ? Baseline(block.entries[s].get()) - Baseline(times[s].get()) : 0;
        Draw(cr, times[s].get(), kMargin, rowTop + timeDrop);
        if (block.entries[s]) {
          cairo_set_source_rgb(cr, 0, 0, 0);
          Draw(cr, block.entries[s].get(), kMargin + kTimeColumn, rowTop);
        }
        rowTop += block.rowHeights[s];
      }
    }
    const LayoutPtr foot = MakeLayout(context, footFont.get(), "หน้า " + std::to_string(p + 1) + " จาก " + pageCount);
    cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
    Draw(cr, foot.get(), (kPageWidth - Width(foot.get())) / 2, kPageHeight - kTop - Height(foot.get()) + 4);
    cairo_show_page(cr);
  }

  blocks.clear();
  times = {};
  g_object_unref(context);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    result.status =
        Failure{std::string("cannot make the PDF: ") + cairo_status_to_string(cairo_surface_status(surface))};
  cairo_surface_destroy(surface);
  if (!result.status.ok()) result.bytes.clear();
  return result;
}

}  // namespace tool
