/*
 * Writes an inked sheet to disk as a PNG through libpng or as a one-page PDF through cairo.
 * RenderPrintout and WriteSheet first have PrintStream draw the bytes onto a Paper, then pass that
 * sheet to WritePng and WritePdf. Both writers open their file through OpenForWriting, and both
 * remove it again when a later step fails. The cairo functions sit in one table shared by the
 * whole process, and its failure text has to be checked before any pointer in it is called.
 */
#include "platform/printing/private/paper_files.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/posix_io.h"
#include "platform/printing/printing.h"
#include "platform/printing/private/escp.h"

namespace platform::printing {
namespace {

// Ribbon ink: a dark grey rather than black.
constexpr int kInkGrey = 34;
// cairo measures a PDF page in points of 1/72 inch: 210 mm becomes about 595.28 and 297 mm about
// 841.89.
constexpr double kPointsPerMm = 72.0 / 25.4;

// cairo, with the libraries it brings (pixman, freetype, fontconfig), is loaded at the
// first PDF rather than linked: a session that prints nothing then never maps it.
struct Cairo {
  // decltype takes each signature from cairo.h without calling the function, so no link dependency
  // arises.
  decltype(&cairo_pdf_surface_create_for_stream) pdf_surface_create_for_stream = nullptr;
  decltype(&cairo_image_surface_create_for_data) image_surface_create_for_data = nullptr;
  decltype(&cairo_surface_finish) surface_finish = nullptr;
  decltype(&cairo_surface_status) surface_status = nullptr;
  decltype(&cairo_surface_destroy) surface_destroy = nullptr;
  decltype(&cairo_create) create = nullptr;
  decltype(&cairo_scale) scale = nullptr;
  decltype(&cairo_set_source_rgb) set_source_rgb = nullptr;
  decltype(&cairo_mask_surface) mask_surface = nullptr;
  decltype(&cairo_show_page) show_page = nullptr;
  decltype(&cairo_status) status = nullptr;
  decltype(&cairo_destroy) destroy = nullptr;
  decltype(&cairo_status_to_string) status_to_string = nullptr;
  std::string failure;  // why it could not be loaded, or empty
};

// The pointer type is deduced from the member passed in, so the cast follows the declaration in
// cairo's header.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

const Cairo& LoadedCairo() {
  // The static is filled once, even with several threads calling. A failed load is kept too: later
  // PDFs report the same reason without trying again.
  static const Cairo cairo = [] {
    Cairo c;
    // Kept for the rest of the process: later printouts use it again.
    void* library = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      // dlerror may return null, which must not be appended to a string.
      const char* why = dlerror();
      c.failure = std::string("cairo cannot be loaded: ") + (why ? why : "libcairo.so.2");
      return c;
    }
    // The chain stops at the first missing symbol and leaves the later members null, so one gap
    // makes the whole table unusable.
    const bool found =
        Find(library, "cairo_pdf_surface_create_for_stream", c.pdf_surface_create_for_stream) &&
        Find(library, "cairo_image_surface_create_for_data", c.image_surface_create_for_data) &&
        Find(library, "cairo_surface_finish", c.surface_finish) &&
        Find(library, "cairo_surface_status", c.surface_status) &&
        Find(library, "cairo_surface_destroy", c.surface_destroy) && Find(library, "cairo_create", c.create) &&
        Find(library, "cairo_scale", c.scale) && Find(library, "cairo_set_source_rgb", c.set_source_rgb) &&
        Find(library, "cairo_mask_surface", c.mask_surface) && Find(library, "cairo_show_page", c.show_page) &&
        Find(library, "cairo_status", c.status) && Find(library, "cairo_destroy", c.destroy) &&
        Find(library, "cairo_status_to_string", c.status_to_string);
    if (!found) c.failure = "libcairo.so.2 lacks the PDF writer";
    return c;
  }();
  return cairo;
}

struct SurfaceDeleter {
  // unique_ptr skips this for a null surface, and a surface can only come from a table that
  // loaded.
  void operator()(cairo_surface_t* s) const { LoadedCairo().surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// Where cairo's PDF goes: the file's descriptor, and the first failure met.
struct PdfSink {
  int fd = -1;
  // cairo is told only that a write failed; the errno is kept here for the message.
  int error = 0;
};

// cairo calls this with each piece of the PDF. One write may take only part of a piece, so the
// loop goes on with the rest, and a signal merely repeats the call.
cairo_status_t WritePdfBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<PdfSink*>(closure);
  while (length > 0) {
    const ssize_t n = write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing sets no errno and would repeat forever, so it counts as a full
      // disk.
      sink->error = n < 0 ? errno : ENOSPC;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int OpenForWriting(const std::string& path, Creation creation) {
  // O_EXCL makes a taken name fail with EEXIST, even if it is a dangling link. O_TRUNC instead
  // follows a link and empties the file it leads to.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (creation == Creation::NewOnly ? O_EXCL | O_NOFOLLOW : O_TRUNC);
  return posix::Open(path, flags);
}

std::optional<std::string> WritePng(const Paper& paper, const std::string& path, Creation creation) {
  // libpng's fast setting rather than cairo's writer: a mostly blank sheet compresses
  // as well either way, and five times sooner.
  std::array<std::uint8_t, 256> brightness{};
  // Ink darkens from white down to the ribbon's grey: 0 gives 255, 128 gives 145 and 255 gives 34.
  for (int ink = 0; ink < 256; ++ink) brightness[ink] = static_cast<std::uint8_t>(255 - ink * (255 - kInkGrey) / 255);
  // The copy keeps the row padding, so the sheet's stride also fits this buffer.
  std::vector<std::uint8_t> grey(paper.ink().size());
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = brightness[paper.ink()[i]];
  const int fd = OpenForWriting(path, creation);
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    // close and unlink may change errno, so it is saved first. The descriptor is still ours to
    // close because fdopen did not take it.
    const int error = errno;
    close(fd);
    unlink(path.c_str());
    return "cannot write " + path + ": " + std::strerror(error);
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(paper.width_px());
  image.height = static_cast<png_uint_32>(paper.height_px());
  image.format = PNG_FORMAT_GRAY;
  image.flags = PNG_IMAGE_FLAG_FAST;
  // libpng counts the stride in components; with 8-bit grey that is the same as bytes.
  const bool written = png_image_write_to_stdio(&image, file, 0, grey.data(), paper.stride_bytes(), nullptr);
  std::string message = written ? "" : image.message;
  png_image_free(&image);
  // fclose writes out what is still buffered, so a full disk may show only here. An earlier libpng
  // message is kept, and EIO stands in when no errno was set.
  errno = 0;
  if (std::fclose(file) != 0 && written) message = std::strerror(errno != 0 ? errno : EIO);
  if (message.empty()) return std::nullopt;
  unlink(path.c_str());  // what was made here is ours: no half picture is left
  return "cannot write " + path + ": " + message;
}

std::optional<std::string> WritePdf(const Paper& paper, const std::string& path, Creation creation) {
  const Cairo& cairo = LoadedCairo();
  if (!cairo.failure.empty()) return "cannot write " + path + ": " + cairo.failure;
  // The surface holds a pointer to this sink, so it is declared first and thus outlives the
  // surface.
  PdfSink sink;
  sink.fd = OpenForWriting(path, creation);
  if (sink.fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  Surface pdf(cairo.pdf_surface_create_for_stream(WritePdfBytes, &sink, kPaperWidthMm * kPointsPerMm,
                                                  kPaperHeightMm * kPointsPerMm));
  // A cairo object that has failed ignores further drawing calls and keeps its error, so the
  // status is read once, after the drawing.
  cairo_t* cr = cairo.create(pdf.get());
  // A blank sheet skips the mask and still gives one empty page.
  if (std::optional<PixelBox> box = paper.inked()) {
    // Only the inked part goes into the file, placed where it lies on the sheet; the
    // rest of the page is bare paper anyway.
    int x0 = box->x0 & ~3;  // cairo wants rows that start on a word
    // cairo only reads a surface used as a mask.
    auto* data =
        const_cast<unsigned char*>(paper.ink().data()) + static_cast<std::size_t>(box->y0) * paper.stride_bytes() + x0;
    // This surface borrows the sheet's bytes. It keeps the full sheet's stride, so each row of the
    // cut-out starts one sheet row below the last.
    Surface ink(cairo.image_surface_create_for_data(data, CAIRO_FORMAT_A8, box->x1 - x0, box->y1 - box->y0,
                                                    paper.stride_bytes()));
    // One pixel is 72/180 = 0.4 point. From here on coordinates are sheet pixels, which is why the
    // mask can be placed at x0 and y0 directly.
    cairo.scale(cr, 72.0 / kRenderDpi, 72.0 / kRenderDpi);
    cairo.set_source_rgb(cr, kInkGrey / 255.0, kInkGrey / 255.0, kInkGrey / 255.0);
    cairo.mask_surface(cr, ink.get(), x0, box->y0);
  }
  cairo.show_page(cr);
  cairo_status_t status = cairo.status(cr);
  cairo.destroy(cr);
  // Finishing sends the rest of the PDF through WritePdfBytes, so it has to come before the sink's
  // error is read and the descriptor closed.
  cairo.surface_finish(pdf.get());
  if (status == CAIRO_STATUS_SUCCESS) status = cairo.surface_status(pdf.get());
  std::string message;
  // The errno names the cause, such as a full disk, where cairo's own status is general.
  if (sink.error != 0) {
    message = std::strerror(sink.error);
  } else if (status != CAIRO_STATUS_SUCCESS) {
    message = cairo.status_to_string(status);
  }
  if (close(sink.fd) != 0 && message.empty()) message = std::strerror(errno);
  if (message.empty()) return std::nullopt;
  unlink(path.c_str());
  return "cannot write " + path + ": " + message;
}

// The two pictures do not depend on each other: a PNG that fails adds its line and the PDF is
// still tried.
std::vector<std::string> RenderPrintout(std::span<const std::uint8_t> bytes,
                                        const std::string& base_path_without_extension) {
  std::vector<std::string> failures;
  try {
    Paper paper = PrintStream(bytes);
    if (auto failure = WritePng(paper, base_path_without_extension + ".png", Creation::NewOnly))
      failures.push_back(*failure);
    if (auto failure = WritePdf(paper, base_path_without_extension + ".pdf", Creation::NewOnly))
      failures.push_back(*failure);
  } catch (const std::bad_alloc&) {
    // Each picture is written whole or removed before the next begins.
    failures.push_back("cannot draw " + base_path_without_extension + ": " + kNoMemory);
  }
  return failures;
}

// Unlike RenderPrintout this replaces an existing file, the writers' default, and lets a failed
// allocation pass to the caller as std::bad_alloc.
std::optional<std::string> WriteSheet(std::span<const std::uint8_t> bytes, const std::string& path,
                                      SheetFormat format) {
  const Paper paper = PrintStream(bytes);
  return format == SheetFormat::Pdf ? WritePdf(paper, path) : WritePng(paper, path);
}

}  // namespace platform::printing
