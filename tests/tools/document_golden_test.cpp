// Golden pictures of the month document's own pages: the cover, the contents, a year at
// a glance and the page where a month begins, each rendered from the PDF by pdftoppm
// and compared with its reference in tests/tools/golden/.
//
// Font rasterising may move an edge by a pixel between builds of the libraries, so a
// pixel matches when the reference has a pixel within one pixel of it whose channels
// differ by at most 48; a page matches when no more than 0.2 % of its pixels fail.
// A missing reference is written as the candidate and fails; scripts/renew-golden
// document-cover ... rewrites references on purpose. A mismatch leaves NAME-ACTUAL.png
// beside the reference.

#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gfx/charset.h"
#include "monthlog/month_file.h"
#include "tool_folder_test.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

std::optional<Picture> ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) return std::nullopt;
  return picture;
}

bool Renewing(const std::string& name) {
  const char* renew = std::getenv("LOGBOOK_RENEW_GOLDEN");
  if (renew == nullptr || *renew == '\0') return false;
  const std::string list = std::string(",") + renew + ",";
  return list == ",all," || list.find("," + name + ",") != std::string::npos;
}

// Pixels of `actual` with no near match in `reference`.
int Unmatched(const Picture& reference, const Picture& actual) {
  int failing = 0;
  for (int y = 0; y < actual.height; ++y)
    for (int x = 0; x < actual.width; ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          const int rx = x + dx, ry = y + dy;
          if (rx < 0 || ry < 0 || rx >= reference.width || ry >= reference.height) continue;
          const std::uint8_t* a = actual.At(x, y);
          const std::uint8_t* r = reference.At(rx, ry);
          matched = std::abs(a[0] - r[0]) <= 48 && std::abs(a[1] - r[1]) <= 48 && std::abs(a[2] - r[2]) <= 48;
        }
      failing += !matched;
    }
  return failing;
}

// A month file of empty days with the given entries: {day, slot} -> UTF-8.
void Month(const fs::path& path, int days, const std::map<std::pair<int, int>, std::string>& entries) {
  std::vector<std::uint8_t> month(static_cast<std::size_t>(days) * monthlog::kDayRecordBytes, 0);
  for (const auto& [where, utf8] : entries) {
    std::vector<std::uint8_t> code(utf8.size());
    const gfx::Utf8Encoding encoding = gfx::EncodeUtf8(std::string_view(utf8), std::span<std::uint8_t>(code));
    const std::size_t at = static_cast<std::size_t>(where.first - 1) * monthlog::kDayRecordBytes +
                           static_cast<std::size_t>(where.second - 1) * sizeof(monthlog::SlotEntry);
    month[at] = static_cast<std::uint8_t>(encoding.length);
    std::copy_n(code.begin(), encoding.length, month.begin() + static_cast<std::ptrdiff_t>(at + 1));
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(month.data()), static_cast<std::streamsize>(month.size()));
}

class DocumentGolden : public testing_support::ToolFolderTest {};

TEST_F(DocumentGolden, CoverContentsYearAndMonthPages) {
  const fs::path dir = dir_;
  std::map<std::pair<int, int>, std::string> march;
  for (int day = 1; day <= 31; ++day)
    for (int slot = 1; slot <= (day * 7) % 11; ++slot) march[{day, slot}] = "ประชุมทีม ก๋วยเตี๋ยวเที่ยง ผู้ใหญ่บ้านมาด้วย";
  Month(dir / "MAR2026.DTA", 31, march);
  Month(dir / "APR2026.DTA", 30, {{{1, 1}, "ตื่นนอน ดื่มน้ำ ออกกำลังกาย"}, {{1, 4}, "meeting at 9"}});
  ASSERT_EQ(Run("print . --out golden.pdf"), 0) << Err();
  ASSERT_EQ(
      Shell("for p in 1 2 3 4; do pdftoppm -r 40 -png -f $p -l $p -singlefile golden.pdf page-$p || exit 1; done"), 0)
      << Err();

  const fs::path references = fs::path(LOGBOOK_SOURCE_DIR) / "tests" / "tools" / "golden";
  const char* names[] = {"document-cover", "document-contents", "document-year", "document-month"};
  for (int page = 1; page <= 4; ++page) {
    const std::string name = names[page - 1];
    SCOPED_TRACE(name);
    const fs::path made = dir / ("page-" + std::to_string(page) + ".png");
    const fs::path reference = references / (name + ".png");
    const fs::path actualPath = references / (name + "-ACTUAL.png");
    fs::remove(actualPath);
    std::optional<Picture> actual = ReadPng(made);
    ASSERT_TRUE(actual) << made;
    if (Renewing(name)) {
      fs::copy_file(made, reference, fs::copy_options::overwrite_existing);
      continue;
    }
    std::optional<Picture> expected = ReadPng(reference);
    if (!expected) {
      fs::create_directories(references);
      fs::copy_file(made, reference);
      ADD_FAILURE() << "no reference yet; the candidate is " << reference << ": look at it, and commit it if right";
      continue;
    }
    const int failing = expected->width == actual->width && expected->height == actual->height
                            ? Unmatched(*expected, *actual)
                            : actual->width * actual->height;
    if (failing * 500 > actual->width * actual->height) {
      fs::copy_file(made, actualPath);
      ADD_FAILURE() << failing << " of " << actual->width * actual->height << " pixels have no near match; see "
                    << actualPath;
    }
  }
}

}  // namespace
