// The document as an A4 PDF: Pango shapes the Thai and breaks its lines, cairo writes the
// glyphs with their text, so the PDF can be searched and copied from.

#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <png.h>
#include <sys/mman.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "document.h"
#include "month_data.h"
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
constexpr double kBodyTop = kTop + 24;               // below the running header
constexpr double kBottom = kPageHeight - kTop - 22;  // and the page number
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kHalfPage = (kBottom - kBodyTop) / 2;
constexpr double kTimeColumn = 80;
constexpr double kHeadingGap = 5;  // from the heading to the first slot
constexpr double kDayGap = 14;     // between days
constexpr double kRowGap = 1;

// Laksaman is fonts-thai-tlwg's face of the Thai official documents' type; the others
// stand in when it is missing.
constexpr char kFamilies[] = "Laksaman,Garuda,Loma,Norasi";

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

// A text as Pango set it: its glyphs in place and the runs of text they stand for. Ten
// years of entries are shaped before the first page is drawn (the contents and the page
// count need every page's place), and a PangoLayout each would take several times the
// memory of their glyphs.
struct Shaped {
  struct Run {
    PangoFont* font = nullptr;  // held
    int textOffset = 0, textLength = 0;
    std::uint32_t firstGlyph = 0, glyphCount = 0;
  };
  struct Glyph {
    std::uint32_t index = 0;
    float x = 0, y = 0;  // from the text's top left
  };
  std::string text;
  std::vector<Run> runs;
  std::vector<Glyph> glyphs;
  double width = 0, height = 0, baseline = 0;

  Shaped() = default;
  Shaped(const Shaped&) = delete;
  Shaped& operator=(const Shaped&) = delete;
  ~Shaped() {
    for (const Run& run : runs) g_object_unref(run.font);
  }
};
using LayoutPtr = std::unique_ptr<Shaped>;

LayoutPtr MakeLayout(PangoContext* context, const PangoFontDescription* font, const std::string& text,
                     double widthPoints = -1, PangoAlignment alignment = PANGO_ALIGN_LEFT) {
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  if (widthPoints > 0) {
    pango_layout_set_width(layout, pango_units_from_double(widthPoints));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  pango_layout_set_alignment(layout, alignment);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  auto shaped = std::make_unique<Shaped>();
  shaped->text = text;
  int width = 0, height = 0;
  pango_layout_get_size(layout, &width, &height);
  shaped->width = pango_units_to_double(width);
  shaped->height = pango_units_to_double(height);
  shaped->baseline = pango_units_to_double(pango_layout_get_baseline(layout));
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;  // the end of a line
    PangoRectangle logical;
    pango_layout_iter_get_run_extents(iter, nullptr, &logical);
    const double baseline = pango_units_to_double(pango_layout_iter_get_baseline(iter));
    double pen = pango_units_to_double(logical.x);
    const PangoGlyphString* string = run->glyphs;
    Shaped::Run shapedRun{run->item->analysis.font, run->item->offset, run->item->length,
                          static_cast<std::uint32_t>(shaped->glyphs.size()), 0};
    for (int g = 0; g < string->num_glyphs; ++g) {
      const PangoGlyphInfo& info = string->glyphs[g];
      if (!(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) && info.glyph != PANGO_GLYPH_EMPTY)
        shaped->glyphs.push_back({info.glyph, static_cast<float>(pen + pango_units_to_double(info.geometry.x_offset)),
                                  static_cast<float>(baseline + pango_units_to_double(info.geometry.y_offset))});
      pen += pango_units_to_double(info.geometry.width);
    }
    shapedRun.glyphCount = static_cast<std::uint32_t>(shaped->glyphs.size()) - shapedRun.firstGlyph;
    if (shapedRun.glyphCount == 0) continue;
    g_object_ref(shapedRun.font);
    shaped->runs.push_back(shapedRun);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  g_object_unref(layout);
  shaped->glyphs.shrink_to_fit();
  return shaped;
}

double Height(const Shaped* layout) { return layout->height; }
double Baseline(const Shaped* layout) { return layout->baseline; }
double Width(const Shaped* layout) { return layout->width; }

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* bytes = static_cast<std::vector<std::uint8_t>*>(closure);
  bytes->insert(bytes->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// Each run of glyphs goes to cairo as one cluster with its text. cairo then writes the
// run's text beside its glyphs (ActualText), so a reader of the PDF takes the text as it
// was typed: Thai marks, which the typeface moves about above and below their
// consonants, would otherwise be taken one by one at their drawn places and split
// words with spaces that are not there.
void Draw(cairo_t* cr, const Shaped* shaped, double x, double y) {
  std::vector<cairo_glyph_t> glyphs;
  for (const Shaped::Run& run : shaped->runs) {
    glyphs.clear();
    for (std::uint32_t g = run.firstGlyph; g < run.firstGlyph + run.glyphCount; ++g) {
      const Shaped::Glyph& glyph = shaped->glyphs[g];
      glyphs.push_back({glyph.index, x + glyph.x, y + glyph.y});
    }
    cairo_set_scaled_font(cr, pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run.font)));
    const cairo_text_cluster_t cluster{run.textLength, static_cast<int>(glyphs.size())};
    cairo_show_text_glyphs(cr, shaped->text.data() + run.textOffset, run.textLength, glyphs.data(),
                           static_cast<int>(glyphs.size()), &cluster, 1, cairo_text_cluster_flags_t{});
  }
}

void SetColour(cairo_t* cr, std::uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// A place in the document for a link or a bookmark: "page=3 pos=[56.69 120.00]".
std::string Destination(int page, double x, double y) {
  return "page=" + std::to_string(page) + " pos=[" + Number(x) + " " + Number(y) + "]";
}

void Link(cairo_t* cr, double x, double y, double width, double height, const std::string& place) {
  const std::string attributes =
      "rect=[" + Number(x) + " " + Number(y) + " " + Number(width) + " " + Number(height) + "] " + place;
  cairo_tag_begin(cr, CAIRO_TAG_LINK, attributes.c_str());
  cairo_tag_end(cr, CAIRO_TAG_LINK);
}

// Text drawn as a heading is tagged as one too, so that a screen reader can walk the
// document by its headings. A heading that links point to is a named destination:
// cairo 1.16 writes a link to a page by number only when that page is already written.
void DrawHeading(cairo_t* cr, const char* level, const Shaped* layout, double x, double y,
                 const std::string& name = "") {
  const std::string dest = "name='" + name + "'";
  if (!name.empty()) cairo_tag_begin(cr, CAIRO_TAG_DEST, dest.c_str());
  cairo_tag_begin(cr, level, "");
  Draw(cr, layout, x, y);
  cairo_tag_end(cr, level);
  if (!name.empty()) cairo_tag_end(cr, CAIRO_TAG_DEST);
}

std::string DayDestination(const CivilDate& date) { return "d" + IsoDate(date.year, date.month, date.day); }
std::string MonthDestination(int year, int month) { return "m" + IsoDate(year, month, 1).substr(0, 7); }
std::string YearDestination(int year) { return "y" + std::to_string(year); }
std::string LinkTo(const std::string& name) { return "dest='" + name + "'"; }

// Layouts of short texts that come back often (day numbers, weekday names), made once.
class Labels {
 public:
  explicit Labels(PangoContext* context) : context_(context) {}
  const Shaped* Get(const std::string& text, double size, bool bold) {
    const std::string key = text + (bold ? "\x01" : "\x02") + Number(size);
    auto it = layouts_.find(key);
    if (it == layouts_.end()) it = layouts_.emplace(key, MakeLayout(context_, Font(size, bold).get(), text)).first;
    return it->second.get();
  }

 private:
  PangoContext* context_;
  std::map<std::string, LayoutPtr> layouts_;
};

// The year picture at (left, top); `place` gives where a day's cell links to, if anywhere.
template <typename PlaceOf>
void PaintYear(cairo_t* cr, Labels& labels, const YearPicture& picture, double left, double top, PlaceOf place,
               bool tagged) {
  for (const YearPicture::Cell& cell : picture.cells) {
    cairo_rectangle(cr, left + cell.x, top + cell.y, cell.size, cell.size);
    SetColour(cr, FillColour(cell.filled));
    if (cell.filled < 0) {
      cairo_fill_preserve(cr);
      SetColour(cr, 0xD0D0D0);
      cairo_set_line_width(cr, 0.5);
      cairo_stroke(cr);
    } else {
      cairo_fill(cr);
    }
  }
  for (const YearPicture::Swatch& swatch : picture.legend) {
    cairo_rectangle(cr, left + swatch.x, top + swatch.y, swatch.size, swatch.size);
    SetColour(cr, swatch.rgb);
    cairo_fill_preserve(cr);
    SetColour(cr, 0xD0D0D0);
    cairo_set_line_width(cr, swatch.rgb == 0xFFFFFF ? 0.5 : 0);
    cairo_stroke(cr);
  }
  bool first = true;
  for (const YearPicture::Label& label : picture.labels) {
    const Shaped* layout = labels.Get(label.text, label.size, label.bold);
    const double x = left + label.x - (label.centred ? Width(layout) / 2 : 0);
    const double y = top + label.baseline - Baseline(layout);
    SetColour(cr, label.rgb);
    if (first && tagged)
      DrawHeading(cr, "H1", layout, x, y, YearDestination(picture.year));
    else
      Draw(cr, layout, x, y);
    first = false;
  }
  for (const YearPicture::Cell& cell : picture.cells)
    if (std::optional<std::string> to = place(cell)) Link(cr, left + cell.x, top + cell.y, cell.size, cell.size, *to);
}

// Pango's typefaces for a cairo context whose units are points.
PangoContext* PointContext(cairo_t* cr) {
  PangoContext* context = pango_cairo_create_context(cr);
  pango_cairo_context_set_resolution(context, 72);
  pango_context_set_language(context, pango_language_from_string("th"));
  return context;
}

std::string MissingThaiFace(PangoContext* context) {
  std::string warning;
  const FontPtr font = Font(14);
  PangoFont* loaded = pango_font_map_load_font(pango_context_get_font_map(context), context, font.get());
  if (!loaded || !pango_font_has_char(loaded, U'ก'))
    warning = "no Thai typeface found: install the package fonts-thai-tlwg";
  if (loaded) g_object_unref(loaded);
  return warning;
}

// cairo writes no language for the document; a PDF reader and a screen reader look for
// it in the catalogue. It is added as an update at the end of the file, the way PDF
// lets a writer change an object without moving the others.
bool AddCatalogueEntries(std::vector<std::uint8_t>& pdf, const std::string& entries) {
  const std::string text(pdf.begin(), pdf.end());
  const std::size_t trailer = text.rfind("trailer");
  const std::size_t startxref = text.rfind("startxref");
  if (trailer == std::string::npos || startxref == std::string::npos || startxref < trailer) return false;
  const std::size_t open = text.find("<<", trailer), close = text.rfind(">>", startxref);
  const std::size_t root = text.find("/Root", trailer);
  if (open == std::string::npos || close == std::string::npos || root == std::string::npos || root > close)
    return false;
  const long object = std::strtol(text.c_str() + root + 5, nullptr, 10);
  const long previous = std::strtol(text.c_str() + startxref + 9, nullptr, 10);
  const std::string head = "\n" + std::to_string(object) + " 0 obj";
  const std::size_t at = text.rfind(head, trailer);
  if (object <= 0 || at == std::string::npos) return false;
  const std::size_t dictionary = text.find("<<", at), end = text.find("endobj", at);
  if (dictionary == std::string::npos || end == std::string::npos || dictionary > end) return false;
  const std::size_t offset = pdf.size() + 1;
  std::string update = "\n" + std::to_string(object) + " 0 obj\n<< " + entries + " " +
                       text.substr(dictionary + 2, end - dictionary - 2) + "endobj\n";
  const std::size_t xref = pdf.size() + update.size();
  char line[32];
  std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
  update += "xref\n" + std::to_string(object) + " 1\n" + line + "trailer\n<< /Prev " + std::to_string(previous) + " " +
            text.substr(open + 2, close - open - 2) + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  pdf.insert(pdf.end(), update.begin(), update.end());
  return true;
}

struct Row {
  int slot = 0;  // 0: the line that says a day holds nothing
  const Shaped* entry = nullptr;
  double height = 0;
};

struct DayBlock {
  LayoutPtr heading;
  std::vector<LayoutPtr> entries;
  std::vector<Row> rows;
  double headingHeight = 0, height = 0;
};

struct Piece {
  enum Kind { kMonth, kDay } kind = kDay;
  std::size_t index = 0;  // into the months or the days
  std::size_t firstRow = 0, endRow = 0;
  double top = 0;
  bool continued = false;
};

struct Page {
  enum Kind { kCover, kContents, kYear, kDays } kind = kDays;
  int year = 0;
  std::size_t firstLine = 0, endLine = 0;  // of the contents
  std::vector<Piece> pieces;
};

struct Spot {
  int page = 0;
  double top = 0;
};

std::string YearName(int year, bool thaiDigits) {
  const std::string name = "พ.ศ. " + std::to_string(year + monthlog::kEraOffset);
  return thaiDigits ? ThaiDigits(name) : name;
}

// Pango, fontconfig and glib end the process (or crash) when an allocation of theirs
// fails, some of it in threads of their own that each take an arena and a stack. The
// address space they need is asked for first, so that a process short of it is told.
bool RoomToSetType() {
  constexpr std::size_t kTypesettingBytes = std::size_t{64} << 20;
  void* room = mmap(nullptr, kTypesettingBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, kTypesettingBytes);
  return true;
}

}  // namespace

PdfResult PdfDocument(const Document& document, const DocumentStyle& style) {
  PdfResult result;
  if (!RoomToSetType()) {
    result.status = Failure{"not enough memory to set the document in type"};
    return result;
  }
  const bool thai = style.thaiDigits;
  const std::string range = DocumentRange(document, thai);
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &result.bytes, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, document.title.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, ("บันทึกประจำวัน " + range).c_str());
  if (!style.author.empty()) cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_AUTHOR, style.author.c_str());
  if (!style.created.empty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, style.created.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "logbook-tool " LOGBOOK_VERSION);
  cairo_t* cr = cairo_create(surface);
  PangoContext* context = PointContext(cr);
  result.warning = MissingThaiFace(context);
  Labels labels(context);

  const FontPtr coverFont = Font(30, true), rangeFont = Font(16), titleFont = Font(20, true),
                monthFont = Font(18, true), headingFont = Font(15, true), timeFont = Font(11), entryFont = Font(12.5),
                smallFont = Font(11), contentsFont = Font(13), contentsYearFont = Font(14, true);
  std::array<LayoutPtr, 10> times;
  for (int slot = 1; slot <= monthlog::kSlotCount; ++slot)
    times[static_cast<std::size_t>(slot - 1)] = MakeLayout(context, timeFont.get(), SlotTimes(slot, thai));
  const LayoutPtr nothing = MakeLayout(context, entryFont.get(), "ไม่มีบันทึก");
  const double entryWidth = kContentWidth - kTimeColumn;

  // Each day's heading and rows: the slots with an entry, or all ten.
  std::vector<DayBlock> blocks(document.days.size());
  auto shapeDays = [&](PangoContext* shaper, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      DayBlock& block = blocks[i];
      const DocumentDay& day = document.days[i];
      block.heading = MakeLayout(shaper, headingFont.get(), ThaiDayHeading(day.date, thai), kContentWidth);
      block.headingHeight = Height(block.heading.get()) + kHeadingGap;
      block.height = block.headingHeight;
      for (int slot = 1; slot <= monthlog::kSlotCount; ++slot) {
        const std::string& text = day.entries[static_cast<std::size_t>(slot - 1)];
        if (text.empty() && !style.allSlots) continue;
        Row row{slot, nullptr, Height(times[static_cast<std::size_t>(slot - 1)].get())};
        if (!text.empty()) {
          block.entries.push_back(MakeLayout(shaper, entryFont.get(), text, entryWidth));
          row.entry = block.entries.back().get();
          row.height = std::max(row.height, Height(row.entry));
        }
        row.height += kRowGap;
        block.rows.push_back(row);
      }
      if (block.rows.empty()) block.rows.push_back({0, nothing.get(), Height(nothing.get()) + kRowGap});
      for (const Row& row : block.rows) block.height += row.height;
    }
  };
  // Shaping takes nearly half the time of a long document and each day's stands alone:
  // a few threads share it, each with Pango's typefaces of its own (a font map is not
  // for two threads), set up as the PDF's own. cairo finds the same typeface files
  // behind them, so each is still embedded once.
  std::vector<PangoFontMap*> fontMaps;
  const std::size_t threads = std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), 4);
  if (blocks.size() < 200 || threads == 1) {
    shapeDays(context, 0, blocks.size());
  } else {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(surface, options);
    std::vector<std::thread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
      PangoFontMap* map = pango_cairo_font_map_new();
      fontMaps.push_back(map);
      PangoContext* shaper = pango_font_map_create_context(map);
      pango_cairo_context_set_resolution(shaper, 72);
      pango_cairo_context_set_font_options(shaper, options);
      pango_context_set_language(shaper, pango_language_from_string("th"));
      workers.emplace_back([&, shaper, t] {
        shapeDays(shaper, blocks.size() * t / threads, blocks.size() * (t + 1) / threads);
        g_object_unref(shaper);
      });
    }
    for (std::thread& worker : workers) worker.join();
    cairo_font_options_destroy(options);
  }
  std::vector<LayoutPtr> monthHeadings;
  for (const DocumentMonth& month : document.months)
    monthHeadings.push_back(
        MakeLayout(context, monthFont.get(), ThaiMonthHeading(month.year, month.month, thai), kContentWidth));
  const double monthBand = monthHeadings.empty() ? 0 : Height(monthHeadings.front().get()) + 8;
  constexpr double kMonthGap = 8;  // below a month's band

  std::vector<int> years;
  for (const DocumentMonth& month : document.months)
    if (years.empty() || years.back() != month.year) years.push_back(month.year);

  // The contents: a line for each year and each month, in two columns a page.
  struct ContentsLine {
    bool year = false;
    std::size_t index = 0;  // into years or months
  };
  std::vector<ContentsLine> contents;
  for (std::size_t y = 0; y < years.size(); ++y) {
    contents.push_back({true, y});
    for (std::size_t m = 0; m < document.months.size(); ++m)
      if (document.months[m].year == years[y]) contents.push_back({false, m});
  }
  const LayoutPtr contentsTitle = MakeLayout(context, titleFont.get(), "สารบัญ");
  const double contentsTop = kBodyTop + Height(contentsTitle.get()) + 12;
  constexpr double kContentsLine = 21;
  const std::size_t perColumn = static_cast<std::size_t>((kBottom - contentsTop) / kContentsLine);

  std::vector<Page> pages;
  pages.push_back({Page::kCover, 0, 0, 0, {}});
  for (std::size_t line = 0; line < contents.size() || pages.size() == 1; line += 2 * perColumn)
    pages.push_back({Page::kContents, 0, line, std::min(contents.size(), line + 2 * perColumn), {}});

  // Days follow each other down the page, each year after its picture. A day that does
  // not fit goes to the next page whole, unless it takes more than half a page: then the
  // rows that fit stay and the rest go on under its heading, marked as continued, so
  // that full days do not leave half pages empty. A month's heading stays with the start
  // of its first day.
  std::vector<Spot> dayPlaces(blocks.size()), monthPlaces(document.months.size());
  std::map<int, int> yearPages;
  double y = kBodyTop;
  auto newPage = [&](int year) {
    pages.push_back({Page::kDays, year, 0, 0, {}});
    y = kBodyTop;
  };
  std::size_t next = 0;
  for (int year : years) {
    pages.push_back({Page::kYear, year, 0, 0, {}});
    yearPages[year] = static_cast<int>(pages.size());
    newPage(year);
    for (std::size_t m = 0; m < document.months.size(); ++m) {
      const DocumentMonth& month = document.months[m];
      if (month.year != year) continue;
      const bool hasDays = next < blocks.size() && document.days[next].date.year == year &&
                           document.days[next].date.month == month.month;
      double keep = monthBand + kMonthGap;
      if (hasDays) {
        const DayBlock& first = blocks[next];
        // A day that may go on over the break keeps its first three rows with the heading.
        double start = first.headingHeight;
        for (std::size_t r = 0; r < std::min<std::size_t>(3, first.rows.size()); ++r) start += first.rows[r].height;
        keep += first.height > kHalfPage ? start : first.height;
      } else {
        keep += Height(nothing.get());
      }
      if (y + keep > kBottom && !pages.back().pieces.empty()) newPage(year);
      pages.back().pieces.push_back({Piece::kMonth, m, 0, 0, y, false});
      monthPlaces[m] = {static_cast<int>(pages.size()), y};
      y += monthBand + kMonthGap;
      if (!hasDays) y += Height(nothing.get()) + kDayGap;
      for (; next < blocks.size() && document.days[next].date.year == year &&
             document.days[next].date.month == month.month;
           ++next) {
        const DayBlock& block = blocks[next];
        std::size_t row = 0;
        bool continued = false;
        while (row < block.rows.size()) {
          double rest = block.headingHeight;
          for (std::size_t r = row; r < block.rows.size(); ++r) rest += block.rows[r].height;
          if (!continued) dayPlaces[next] = {static_cast<int>(pages.size()), y};
          if (y + rest <= kBottom) {
            pages.back().pieces.push_back({Piece::kDay, next, row, block.rows.size(), y, continued});
            y += rest + kDayGap;
            break;
          }
          std::size_t fit = row;
          for (double bottom = y + block.headingHeight;
               fit < block.rows.size() && bottom + block.rows[fit].height <= kBottom;)
            bottom += block.rows[fit++].height;
          const bool emptyPage = pages.back().pieces.empty();
          if (emptyPage && fit == row) ++fit;  // a row taller than a page still goes somewhere
          if (emptyPage || (fit - row >= 3 && block.height > kHalfPage)) {
            pages.back().pieces.push_back({Piece::kDay, next, row, fit, y, continued});
            row = fit;
            continued = true;
          }
          newPage(year);
        }
      }
    }
  }

  const std::string pageCount = std::to_string(pages.size());
  auto pageNumber = [&](int page) { return thai ? ThaiDigits(std::to_string(page)) : std::to_string(page); };
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Page& page = pages[p];
    // The running header comes first, as it is read: the diary on the left, what this
    // page holds on the right.
    std::string header = page.kind == Page::kContents ? "สารบัญ"
                         : page.kind == Page::kYear   ? "ปี " + YearName(page.year, thai)
                                                      : "";
    if (page.kind == Page::kDays) {
      std::size_t firstMonth = SIZE_MAX, lastMonth = 0;
      for (const Piece& piece : page.pieces) {
        std::size_t month = piece.index;
        if (piece.kind == Piece::kDay) {
          const CivilDate& date = document.days[piece.index].date;
          month = 0;
          while (month < document.months.size() &&
                 (document.months[month].year != date.year || document.months[month].month != date.month))
            ++month;
        }
        firstMonth = std::min(firstMonth, month);
        lastMonth = std::max(lastMonth, month);
      }
      if (firstMonth < document.months.size()) {
        const DocumentMonth& a = document.months[firstMonth];
        const DocumentMonth& b = document.months[lastMonth];
        header = firstMonth == lastMonth ? ThaiMonthHeading(a.year, a.month, thai)
                                         : ThaiMonthName(a.month) + " – " + ThaiMonthHeading(b.year, b.month, thai);
      }
    }
    if (!header.empty()) {
      const LayoutPtr left = MakeLayout(context, smallFont.get(), "บันทึกประจำวัน");
      const LayoutPtr right = MakeLayout(context, smallFont.get(), header);
      SetColour(cr, 0x555555);
      Draw(cr, left.get(), kMargin, kTop);
      Draw(cr, right.get(), kMargin + kContentWidth - Width(right.get()), kTop);
      cairo_set_line_width(cr, 0.5);
      cairo_move_to(cr, kMargin, kTop + Height(right.get()) + 3);
      cairo_line_to(cr, kMargin + kContentWidth, kTop + Height(right.get()) + 3);
      cairo_stroke(cr);
    }
    if (page.kind == Page::kCover) {
      const LayoutPtr cover = MakeLayout(context, coverFont.get(), "บันทึกประจำวัน", kContentWidth, PANGO_ALIGN_CENTER);
      const LayoutPtr dates = MakeLayout(context, rangeFont.get(), range, kContentWidth, PANGO_ALIGN_CENTER);
      double top = kPageHeight * 0.32;
      SetColour(cr, 0x111111);
      DrawHeading(cr, "H1", cover.get(), kMargin, top);
      top += Height(cover.get()) + 14;
      cairo_set_line_width(cr, 0.8);
      SetColour(cr, 0x30A14E);
      cairo_move_to(cr, kPageWidth / 2 - 60, top);
      cairo_line_to(cr, kPageWidth / 2 + 60, top);
      cairo_stroke(cr);
      top += 14;
      SetColour(cr, 0x333333);
      Draw(cr, dates.get(), kMargin, top);
      top += Height(dates.get()) + 8;
      std::size_t entries = 0;
      for (const DocumentDay& day : document.days)
        for (const std::string& entry : day.entries) entries += !entry.empty();
      std::string counts = std::to_string(document.days.size()) + " วัน " + std::to_string(entries) + " บันทึก";
      if (!style.author.empty())
        counts = style.author + "\n" + (thai ? ThaiDigits(counts) : counts);
      else if (thai)
        counts = ThaiDigits(counts);
      const LayoutPtr more = MakeLayout(context, smallFont.get(), counts, kContentWidth, PANGO_ALIGN_CENTER);
      SetColour(cr, 0x555555);
      Draw(cr, more.get(), kMargin, top);
    } else if (page.kind == Page::kContents) {
      SetColour(cr, 0x111111);
      DrawHeading(cr, "H1", contentsTitle.get(), kMargin, kBodyTop);
      const double columnWidth = (kContentWidth - 24) / 2;
      for (std::size_t line = page.firstLine; line < page.endLine; ++line) {
        const std::size_t at = line - page.firstLine;
        const double x = kMargin + (at / perColumn) * (columnWidth + 24);
        const double top = contentsTop + (at % perColumn) * kContentsLine;
        const ContentsLine& what = contents[line];
        const int target = what.year ? yearPages[years[what.index]] : monthPlaces[what.index].page;
        const std::string name =
            what.year ? YearName(years[what.index], thai) : ThaiMonthName(document.months[what.index].month);
        const double indent = what.year ? 0 : 14;
        const LayoutPtr label =
            MakeLayout(context, what.year ? contentsYearFont.get() : contentsFont.get(), name, columnWidth);
        const LayoutPtr number =
            MakeLayout(context, what.year ? contentsYearFont.get() : contentsFont.get(), pageNumber(target));
        SetColour(cr, 0x111111);
        Draw(cr, label.get(), x + indent, top);
        Draw(cr, number.get(), x + columnWidth - Width(number.get()), top);
        // Dotted leaders from the name to its page number.
        SetColour(cr, 0x999999);
        const double dotsY = top + Baseline(label.get());
        for (double dot = x + indent + Width(label.get()) + 6; dot < x + columnWidth - Width(number.get()) - 6;
             dot += 4) {
          cairo_rectangle(cr, dot, dotsY - 0.6, 0.8, 0.8);
        }
        cairo_fill(cr);
        Link(cr, x, top, columnWidth, kContentsLine - 2,
             LinkTo(what.year ? YearDestination(years[what.index])
                              : MonthDestination(document.months[what.index].year, document.months[what.index].month)));
      }
    } else if (page.kind == Page::kYear) {
      const YearPicture picture = LayOutYear(document, page.year, thai);
      // Days are looked up by date: the document's days are in calendar order.
      PaintYear(
          cr, labels, picture, kMargin, kBodyTop + 4,
          [&](const YearPicture::Cell& cell) -> std::optional<std::string> {
            const auto it =
                std::lower_bound(document.days.begin(), document.days.end(), cell.date,
                                 [](const DocumentDay& day, const CivilDate& date) { return day.date < date; });
            if (it == document.days.end() || it->date != cell.date) return std::nullopt;
            return LinkTo(DayDestination(cell.date));
          },
          true);
    } else {
      if (page.pieces.empty() && document.days.empty()) {
        SetColour(cr, 0x111111);
        Draw(cr, nothing.get(), kMargin, kBodyTop);
      }
    }
    for (const Piece& piece : page.pieces) {
      if (piece.kind == Piece::kMonth) {
        const Shaped* heading = monthHeadings[piece.index].get();
        cairo_rectangle(cr, kMargin, piece.top, kContentWidth, monthBand);
        SetColour(cr, 0xEEF3EE);
        cairo_fill(cr);
        cairo_rectangle(cr, kMargin, piece.top, 4, monthBand);
        SetColour(cr, 0x30A14E);
        cairo_fill(cr);
        SetColour(cr, 0x111111);
        const DocumentMonth& month = document.months[piece.index];
        DrawHeading(cr, "H2", heading, kMargin + 12, piece.top + 4, MonthDestination(month.year, month.month));
        const bool hasDays = std::any_of(document.days.begin(), document.days.end(), [&](const DocumentDay& day) {
          return day.date.year == month.year && day.date.month == month.month;
        });
        if (!hasDays) {
          SetColour(cr, 0x555555);
          Draw(cr, nothing.get(), kMargin + kTimeColumn, piece.top + monthBand + kMonthGap);
        }
        continue;
      }
      const DayBlock& block = blocks[piece.index];
      LayoutPtr continuedHeading;
      if (piece.continued)
        continuedHeading = MakeLayout(context, headingFont.get(),
                                      ThaiDayHeading(document.days[piece.index].date, thai) + " (ต่อ)", kContentWidth);
      const Shaped* heading = piece.continued ? continuedHeading.get() : block.heading.get();
      SetColour(cr, 0x000000);
      if (piece.continued)
        Draw(cr, heading, kMargin, piece.top);
      else
        DrawHeading(cr, "H3", heading, kMargin, piece.top, DayDestination(document.days[piece.index].date));
      double rowTop = piece.top + Height(heading) + kHeadingGap;
      cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
      cairo_set_line_width(cr, 0.5);
      cairo_move_to(cr, kMargin, rowTop - kHeadingGap / 2);
      cairo_line_to(cr, kMargin + kContentWidth, rowTop - kHeadingGap / 2);
      cairo_stroke(cr);
      for (std::size_t r = piece.firstRow; r < piece.endRow; ++r) {
        const Row& row = block.rows[r];
        if (row.slot > 0) {
          const Shaped* time = times[static_cast<std::size_t>(row.slot - 1)].get();
          cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
          // The times stand on the first line of their entry.
          const double timeDrop = row.entry ? Baseline(row.entry) - Baseline(time) : 0;
          Draw(cr, time, kMargin, rowTop + timeDrop);
          cairo_set_source_rgb(cr, 0, 0, 0);
        } else {
          SetColour(cr, 0x555555);
        }
        if (row.entry) Draw(cr, row.entry, kMargin + kTimeColumn, rowTop);
        rowTop += row.height;
      }
    }
    if (page.kind != Page::kCover) {
      const LayoutPtr foot = MakeLayout(
          context, smallFont.get(),
          "หน้า " + pageNumber(static_cast<int>(p + 1)) + " จาก " + (thai ? ThaiDigits(pageCount) : pageCount));
      cairo_set_source_rgb(cr, 0.35, 0.35, 0.35);
      Draw(cr, foot.get(), (kPageWidth - Width(foot.get())) / 2, kPageHeight - kTop - Height(foot.get()) + 4);
    }
    cairo_show_page(cr);
  }

  // Bookmarks: the years, their months, the months' days.
  std::size_t day = 0;
  for (int year : years) {
    const std::string yearName = YearName(year, thai);
    const int yearId = cairo_pdf_surface_add_outline(
        surface, CAIRO_PDF_OUTLINE_ROOT, yearName.c_str(), Destination(yearPages[year], kMargin, kBodyTop).c_str(),
        years.size() == 1 ? CAIRO_PDF_OUTLINE_FLAG_OPEN : cairo_pdf_outline_flags_t{});
    for (std::size_t m = 0; m < document.months.size(); ++m) {
      const DocumentMonth& month = document.months[m];
      if (month.year != year) continue;
      const int monthId = cairo_pdf_surface_add_outline(
          surface, yearId, ThaiMonthHeading(month.year, month.month, thai).c_str(),
          Destination(monthPlaces[m].page, kMargin, monthPlaces[m].top).c_str(), cairo_pdf_outline_flags_t{});
      for (; day < document.days.size() && document.days[day].date.year == year &&
             document.days[day].date.month == month.month;
           ++day)
        cairo_pdf_surface_add_outline(surface, monthId, ThaiDayHeading(document.days[day].date, thai).c_str(),
                                      Destination(dayPlaces[day].page, kMargin, dayPlaces[day].top).c_str(),
                                      cairo_pdf_outline_flags_t{});
    }
  }

  blocks.clear();
  for (PangoFontMap* map : fontMaps) g_object_unref(map);
  monthHeadings.clear();
  times = {};
  labels = Labels(nullptr);
  g_object_unref(context);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    result.status =
        Failure{std::string("cannot make the PDF: ") + cairo_status_to_string(cairo_surface_status(surface))};
  cairo_surface_destroy(surface);
  if (result.status.ok() &&
      !AddCatalogueEntries(result.bytes, "/Lang (th) /ViewerPreferences << /DisplayDocTitle true >>"))
    result.status = Failure{"cannot make the PDF: cairo's catalogue was not where it is looked for"};
  if (!result.status.ok()) result.bytes.clear();
  return result;
}

namespace {

// The picture as an RGB PNG. cairo's own writer lets libpng try every row filter on
// every row and compress hard, which costs most of the picture's time; one filter (Up:
// the calendars repeat row after row) and light compression make the same pixels in a
// file of about the same size.
std::optional<std::string> EncodePng(cairo_surface_t* surface, std::vector<std::uint8_t>& out) {
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "out of memory";
  }
  // libpng ends a failed write by jumping back here; no exception may cross its frames,
  // so running out of memory in the sink is turned into such a failure.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return "out of memory";
  }
  png_set_write_fn(
      png, &out,
      [](png_structp p, png_bytep data, png_size_t length) {
        bool full = false;
        try {
          auto* bytes = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
          bytes->insert(bytes->end(), data, data + length);
        } catch (const std::bad_alloc&) {
          full = true;
        }
        if (full) png_error(p, "out of memory");
      },
      nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // RGB24 keeps a pixel as one native 32-bit word, 0x00RRGGBB.
    const auto* source = reinterpret_cast<const std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<png_byte>(source[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(source[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::nullopt;
}

}  // namespace

PdfResult YearPictureFile(const YearPicture& picture, const std::string& format, double scale) {
  PdfResult result;
  if (format == "svg") {
    const std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + YearSvg(picture, false);
    result.bytes.assign(svg.begin(), svg.end());
    return result;
  }
  constexpr double kFrame = 20;  // white around the picture
  const double width = picture.width + 2 * kFrame, height = picture.height + 2 * kFrame;
  cairo_surface_t* surface = format == "pdf"
                                 ? cairo_pdf_surface_create_for_stream(Append, &result.bytes, width, height)
                                 : cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(width * scale + 0.5),
                                                              static_cast<int>(height * scale + 0.5));
  if (format == "pdf")
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, ("ปี " + YearName(picture.year, false)).c_str());
  cairo_t* cr = cairo_create(surface);
  if (format != "pdf") cairo_scale(cr, scale, scale);
  SetColour(cr, 0xFFFFFF);
  cairo_paint(cr);
  PangoContext* context = PointContext(cr);
  result.warning = MissingThaiFace(context);
  {
    Labels labels(context);
    PaintYear(
        cr, labels, picture, kFrame, kFrame, [](const YearPicture::Cell&) { return std::optional<std::string>(); },
        false);
  }
  g_object_unref(context);
  cairo_destroy(cr);
  if (format == "pdf") {
    cairo_surface_finish(surface);
  } else if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(surface);
    if (const std::optional<std::string> failed = EncodePng(surface, result.bytes))
      result.status = Failure{"cannot make the picture: " + *failed};
  }
  if (result.status.ok() && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
    result.status =
        Failure{std::string("cannot make the picture: ") + cairo_status_to_string(cairo_surface_status(surface))};
  cairo_surface_destroy(surface);
  if (!result.status.ok()) result.bytes.clear();
  return result;
}

}  // namespace tool
