// logbook-tool title: turns a 16-colour PNG into a screen-image file, the form in which
// the program reads its title picture: a 42-byte header, then one image record per row.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "command.h"
#include "month_data.h"
#include "platform/video.h"

namespace {

// Title passes a PNG through ReadPicture, which reduces it to one palette index per pixel, then
// through EncodeScreenImage, which splits the indices into bit planes behind a header, and writes
// the bytes last. Any size or colour that does not fit stops the run before the output file is
// touched. The function that meets a failure prints the reason, and the command then exits with 1.
constexpr char kDetails[] =
    "Writes the picture as a screen-image file: a header, then one record per pixel row\n"
    "in the graphics library's image layout (planes 3, 2, 1, 0). Every pixel must be one\n"
    "of the 16 EGA colours, opaque; the picture may be 1 to 640 pixels wide and 1 to 350\n"
    "rows high. The title picture TITLE6.FIG must be exactly 13950 bytes long, which a\n"
    "216 x 122 picture gives.\n";

constexpr int kMaxWidth = 640;  // one row record must fit the loader's 326-byte buffer
constexpr int kMaxHeight = 350;
constexpr char kHeaderText[] = "ORU_*.FIG  save screen for  ORU ";
// The header stores this length as a byte and then copies 32 characters, so the text must be
// exactly that long; sizeof also counts the closing zero.
static_assert(sizeof(kHeaderText) - 1 == 32);

// `colours` holds width * height values from 0 to 15, with pixel (x, y) at y * width + x.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> colours;  // one EGA index per pixel, row by row
};

// Only an exact match counts: a shade that is slightly off gives nothing, and is not rounded to
// the nearest colour.
std::optional<int> EgaIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  for (int i = 0; i < 16; ++i) {
    if (platform::kEgaPalette[i] == platform::Rgb{r, g, b}) return i;
  }
  return std::nullopt;
}

// Reads the PNG and maps its pixels to palette indices; on failure prints why.
std::optional<Picture> ReadPicture(const std::string& path) {
  // A 640 x 350 picture takes far less, however it is stored.
  constexpr std::size_t kLargestPng = std::size_t{16} << 20;
  tool::FileBytes file = tool::ReadWholeFile(path, kLargestPng);
  if (!file.ok()) {
    std::fprintf(stderr, "logbook-tool title: %s: %s\n", path.c_str(), file.message().c_str());
    return std::nullopt;
  }
  // libpng's simplified interface needs the structure zeroed and its version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.value().data(), file.value().size())) {
    std::fprintf(stderr, "logbook-tool title: %s: %s\n", path.c_str(), image.message);
    return std::nullopt;
  }
  // Makes libpng convert whatever the PNG stores to four 8-bit channels. It must be set before
  // PNG_IMAGE_SIZE, which computes the buffer size from it.
  image.format = PNG_FORMAT_RGBA;
  int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
  // Checked before the pixel buffer is allocated, which keeps that to at most 640 * 350 * 4 =
  // 896000 bytes.
  if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) {
    std::fprintf(stderr,
                 "logbook-tool title: %s: the picture is %d x %d; it must be 1 to %d pixels "
                 "wide and 1 to %d rows high\n",
                 path.c_str(), width, height, kMaxWidth, kMaxHeight);
    // Needed only on this path: png_image_finish_read releases the image itself, whether it
    // succeeds or fails.
    png_image_free(&image);
    return std::nullopt;
  }
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, as the index arithmetic below assumes.
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "logbook-tool title: %s: %s\n", path.c_str(), image.message);
    return std::nullopt;
  }
  Picture picture{width, height, std::vector<std::uint8_t>(rgba.size() / 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // Anything not fully opaque is refused, even when its red, green and blue are in the
      // palette.
      std::optional<int> index = p[3] == 255 ? EgaIndex(p[0], p[1], p[2]) : std::nullopt;
      if (!index) {
        std::fprintf(stderr,
                     "logbook-tool title: %s: pixel (%d, %d) has the colour #%02X%02X%02X "
                     "(alpha %d), which is not one of the 16 EGA colours\n",
                     path.c_str(), x, y, p[0], p[1], p[2], p[3]);
        return std::nullopt;
      }
      picture.colours[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(*index);
    }
  }
  return picture;
}

// Low byte first: 114 is written as 72 00 in hexadecimal.
void PutWord(std::vector<std::uint8_t>& out, unsigned value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

std::vector<std::uint8_t> EncodeScreenImage(const Picture& picture) {
  // Rounds up to whole bytes. At 216 pixels a plane row takes 215 / 8 + 1 = 27 bytes and a record
  // 6 + 4 * 27 = 114, so 122 rows and the 42-byte header make 13950.
  const int planeBytes = (picture.width - 1) / 8 + 1;
  const unsigned recordSize = 6 + 4 * planeBytes;
  std::vector<std::uint8_t> out;
  out.push_back(32);
  out.insert(out.end(), kHeaderText, kHeaderText + 32);
  out.insert(out.end(), 5, 0);  // reserved byte and reserved double word
  PutWord(out, recordSize);
  // Heights and widths are stored less one, so 122 rows are written as 121.
  PutWord(out, static_cast<unsigned>(picture.height - 1));
  for (int y = 0; y < picture.height; ++y) {
    PutWord(out, static_cast<unsigned>(picture.width - 1));
    PutWord(out, 0);  // one row high
    // The highest bit of the colour index goes first: colour 14 (binary 1110) sets its pixel in
    // planes 3, 2 and 1 but not in plane 0.
    for (int plane = 3; plane >= 0; --plane) {
      std::vector<std::uint8_t> row(planeBytes, 0);
      // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in row[1]. Bits beyond the
      // width stay 0.
      for (int x = 0; x < picture.width; ++x) {
        if ((picture.colours[static_cast<std::size_t>(y) * picture.width + x] >> plane) & 1)
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      out.insert(out.end(), row.begin(), row.end());
    }
    PutWord(out, 0);  // reserved
  }
  return out;
}

int Title(const std::string& input, const std::string& output) {
  std::optional<Picture> picture = ReadPicture(input);
  if (!picture) return 1;
  std::vector<std::uint8_t> bytes = EncodeScreenImage(*picture);
  if (tool::Status written = tool::WriteFileAtomically(output, bytes); !written.ok()) {
    std::fprintf(stderr, "logbook-tool title: cannot write %s: %s\n", output.c_str(), written.message().c_str());
    return 1;
  }
  return 0;
}

std::function<int()> DefineTitle(CLI::App& app) {
  // The parser fills these strings after this function has returned, so the returned lambda shares
  // ownership to keep them alive until Title runs.
  auto files = std::make_shared<std::pair<std::string, std::string>>();
  app.add_option("PICTURE.png", files->first, "a 16-colour PNG")->required();
  app.add_option("OUTPUT.FIG", files->second, "the screen-image file to write")->required();
  app.footer(kDetails);
  return [files] { return Title(files->first, files->second); };
}

const tool::Registration kRegistration("title", "build a screen-image file (TITLE6.FIG) from a 16-colour PNG",
                                       DefineTitle);

}  // namespace
