/*
 * Checks what becomes of a rendered sheet: written as PNG and PDF, read back by other software,
 * and handed to the lp command. Block gives a shape of known place and size, so a few sampled
 * points show whether scale and position are right. In place of a real lp the tests put a shell
 * script on PATH that records its arguments or fails on purpose. The fixture restores PATH after
 * each test.
 */
#include "platform/printing/private/paper_files.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/printing/private/escp.h"
#include "platform/printing/private/print_queue.h"
#include "support/scratch_dir.h"

namespace platform::printing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Gives each test a scratch folder and puts back PATH, which belongs to the whole process and
// would otherwise carry a fake lp into later tests.
class PrinterFiles : public testing::Test {
 protected:
  void SetUp() override {
    const char* path = getenv("PATH");
    // Copied at once, because a later setenv may invalidate the pointer getenv returned.
    savedPath_ = path ? path : "";
  }
  void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }
  // An `lp` that only this test's PATH finds.
  void FakeLp(const std::string& body) {
    fs::path lp = dir_ / "bin" / "lp";
    fs::create_directories(lp.parent_path());
    std::ofstream(lp) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(lp, fs::perms::owner_all);
    // PATH becomes this one folder, so the script's body can use only shell built-ins and programs
    // named by full path, such as /bin/cp.
    setenv("PATH", lp.parent_path().c_str(), 1);
  }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Collects the command's standard output; a command that cannot be started gives an empty
  // string, which the callers' checks then reject.
  static std::string Run(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char buf[4096];
      while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  testing_support::ScratchDir scratch_;
  // Initialised from scratch_, so it must stay declared after it.
  fs::path dir_ = scratch_.path();
  std::string savedPath_;
};

// A solid block one inch wide and eight bands tall, one inch right of the margin.
Bytes Block() {
  // The line spacing of 24/216 inch equals eight pins of 1/72, so the bands join without gaps. The
  // margin of 26 columns puts the block between 2.6 and 3.6 inches, and eight bands make it about
  // 0.89 inch tall.
  Bytes b = {27, '3', 24, 27, 'l', 26};
  for (int band = 0; band < 8; ++band) {
    b.insert(b.end(), {27, 'L', 120, 0});
    b.insert(b.end(), 120, 0xFF);
    b.push_back('\n');
  }
  return b;
}

TEST_F(PrinterFiles, PngHoldsTheSheetDarkOnWhite) {
  Paper paper = PrintStream(Block());
  std::string path = (dir_ / "sheet.png").string();
  ASSERT_EQ(WritePng(paper, path), std::nullopt);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  image.format = PNG_FORMAT_GRAY;
  ASSERT_EQ(image.width, static_cast<png_uint_32>(paper.width_px()));
  ASSERT_EQ(image.height, static_cast<png_uint_32>(paper.height_px()));
  std::vector<std::uint8_t> grey(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr));
  // Turns a place in inches into an index of the row-by-row pixels, one byte each.
  auto at = [&](double xIn, double y_in) {
    return grey[static_cast<int>(y_in * kRenderDpi) * paper.width_px() + static_cast<int>(xIn * kRenderDpi)];
  };
  EXPECT_LT(at(3.1, 0.8), 60);   // inside the block
  EXPECT_EQ(at(1.5, 0.8), 255);  // bare paper left of it
  EXPECT_EQ(at(3.1, 2.0), 255);  // and below it

  // A path in a missing folder must come back as an error value.
  EXPECT_NE(WritePng(paper, (dir_ / "no-such-dir" / "x.png").string()), std::nullopt);
}

// The header is checked first, so a machine without the poppler tools still tests that much before
// it skips.
TEST_F(PrinterFiles, PdfIsOneA4PageWithTheInkWhereItWasPrinted) {
  std::string path = (dir_ / "sheet.pdf").string();
  ASSERT_EQ(WritePdf(PrintStream(Block()), path), std::nullopt);
  ASSERT_EQ(Read(path).substr(0, 5), "%PDF-");
  if (system("command -v pdfinfo >/dev/null && command -v pdftoppm >/dev/null") != 0)
    GTEST_SKIP() << "poppler-utils are not installed";
  std::string info = Run("pdfinfo '" + path + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+1\n)"))) << info;
  EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;

  // Rasterised at 10 dpi: one pixel per tenth of an inch.
  std::string pgm = Run("pdftoppm -r 10 -gray '" + path + "'");
  std::istringstream in(pgm);
  std::string magic;
  int w = 0, h = 0, maxval = 0;
  in >> magic >> w >> h >> maxval;
  // One whitespace byte separates the PGM header from the pixels; left in the stream, it would
  // shift every pixel by one.
  in.get();
  ASSERT_EQ(magic, "P5");
  std::string pixels(static_cast<std::size_t>(w) * h, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  auto at = [&](int x, int y) { return static_cast<unsigned char>(pixels[y * w + x]); };
  EXPECT_LT(at(31, 7), 80);    // 3.1 in across, 0.7 in down: in the block
  EXPECT_GT(at(24, 7), 240);   // left of it
  EXPECT_GT(at(31, 14), 240);  // below it
}

TEST_F(PrinterFiles, PrintQueueGetsThePdfThroughLp) {
  fs::path args = dir_ / "args";
  FakeLp("echo \"$@\" > '" + args.string() + "'");
  EXPECT_EQ(SendToPrintQueue("/some/page.pdf", "office", "บันทึกประจำวัน: 5"), std::nullopt);
  // The title holds a space but comes as one argument; echo only joins what it was given. An empty
  // queue or title, as in the next call, leaves out its option altogether.
  EXPECT_EQ(Read(args), "-d office -t บันทึกประจำวัน: 5 /some/page.pdf\n");
  EXPECT_EQ(SendToPrintQueue("-odd name.pdf", "", ""), std::nullopt);
  // The leading "./" keeps lp from taking a file name that begins with a dash as options.
  EXPECT_EQ(Read(args), "./-odd name.pdf\n");
}

TEST_F(PrinterFiles, PrintQueueFailuresAreReported) {
  FakeLp("echo 'lp: The printer or class does not exist.' >&2; exit 1");
  auto failure = SendToPrintQueue("/some/page.pdf", "nowhere", "t");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("The printer or class does not exist."), std::string::npos) << *failure;

  // With PATH at a folder that does not exist, lp cannot be found, and the message must still name
  // it.
  setenv("PATH", (dir_ / "empty").c_str(), 1);
  failure = SendToPrintQueue("/some/page.pdf", "", "t");
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("lp"), std::string::npos) << *failure;
}

TEST_F(PrinterFiles, PrintoutsAreRenderedAndSpooled) {
  RenderPrintout(Block(), (dir_ / "printout-0001").string());
  EXPECT_EQ(Read(dir_ / "printout-0001.png").substr(1, 3), "PNG");
  EXPECT_EQ(Read(dir_ / "printout-0001.pdf").substr(0, 5), "%PDF-");

  // The fake lp keeps a copy and the name it was given.
  fs::path copy = dir_ / "spooled.pdf", name = dir_ / "name";
  // With "-d office -t" and the title before it, the file is the fifth argument. It is copied
  // while lp runs, because the original must be gone once SpoolPrintout returns.
  FakeLp("/bin/cp \"$5\" '" + copy.string() + "'; echo \"$5\" > '" + name.string() + "'");
  EXPECT_EQ(SpoolPrintout(Block(), "office", "day 5"), std::nullopt);
  EXPECT_EQ(Read(copy).substr(0, 5), "%PDF-");
  std::string spooled = Read(name);
  ASSERT_FALSE(spooled.empty());
  // Drops the newline that echo added, or the existence check would look for a name that never
  // was. The assertion above keeps pop_back off an empty string.
  spooled.pop_back();
  EXPECT_FALSE(fs::exists(spooled)) << "the temporary PDF is left behind";
}

}  // namespace
}  // namespace platform::printing
