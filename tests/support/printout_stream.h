#pragma once
// Printer byte streams as the program sends them, built from a picture of pixels.

#include <cstdint>
#include <vector>

namespace testing_support {

// A 640 x 328 monochrome picture, row-major, true = dot.
struct PrintPicture {
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 328;
  std::vector<bool> dots = std::vector<bool>(kWidth * kHeight, false);
  void Set(int x, int y) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) dots[y * kWidth + x] = true;
  }
  bool At(int x, int y) const { return dots[y * kWidth + x]; }
};

// Line spacing, margin, 41 bands of double-density bit image, reverse feed, and the
// final forward feed.
inline std::vector<std::uint8_t> PrintoutStream(const PrintPicture& picture) {
  std::vector<std::uint8_t> out = {27, '3', 24, 27, 'l', 16};
  for (int band = 0; band < PrintPicture::kHeight / 8; ++band) {
    out.insert(out.end(), {27, 'L', PrintPicture::kWidth % 256, PrintPicture::kWidth / 256});
    for (int x = 0; x < PrintPicture::kWidth; ++x) {
      std::uint8_t column = 0;
      for (int i = 0; i < 8; ++i)
        if (picture.At(x, band * 8 + i)) column |= static_cast<std::uint8_t>(0x80 >> i);
      out.push_back(column);
    }
    out.push_back('\n');
  }
  out.insert(out.end(), {27, 'j', 46, 27, 'J', 70});
  return out;
}

// The day page's line work with rows of letter-like marks in its ten slots.
inline PrintPicture SampleDayPage() {
  PrintPicture p;
  auto hline = [&](int x1, int x2, int y) {
    for (int x = x1; x <= x2; ++x) p.Set(x, y);
  };
  auto vline = [&](int x, int y1, int y2) {
    for (int y = y1; y <= y2; ++y) p.Set(x, y);
  };
  auto rect = [&](int x1, int y1, int x2, int y2) {
    hline(x1, x2, y1), hline(x1, x2, y2), vline(x1, y1, y2), vline(x2, y1, y2);
  };
  rect(0, 0, 639, 317);
  rect(3, 2, 636, 315);
  rect(4, 2, 635, 34);
  vline(63, 34, 315);
  vline(65, 34, 315);
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  // A letter: a few strokes in a 6 x 9 cell.
  auto letter = [&](int x, int y) {
    int shape = static_cast<int>(next() % 4);
    vline(x, y + 2, y + 8);
    if (shape != 1) vline(x + 5, y + 2, y + 8);
    hline(x, x + 5, y + (shape == 2 ? 8 : 2));
    if (shape == 3) hline(x, x + 5, y + 5);
    if (shape == 1) p.Set(x + 1, y), p.Set(x + 2, y + 1);
  };
  auto word = [&](int x, int y, int letters) {
    for (int i = 0; i < letters; ++i) letter(x + 8 * i, y);
  };
  word(200, 12, 30);
  for (int j = 1; j <= 10; ++j) {
    word(12, 28 * j + 8 - 8, 5);
    word(12, 28 * j + 19 - 8, 5);
    int x = 79;
    int words = 2 + static_cast<int>(next() % 6);
    for (int w = 0; w < words && x < 560; ++w) {
      int letters = 2 + static_cast<int>(next() % 7);
      word(x, 28 * j + 17 - 9, letters);
      x += 8 * letters + 8;
    }
  }
  return p;
}

}  // namespace testing_support
