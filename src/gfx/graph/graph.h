#pragma once
// Our graphics library: the BGI-style operations the program draws with, on the
// display memory of the platform layer. Two modes (640 x 350 in 16 colours, 720 x 348
// monochrome), two pages, a clipping viewport; all coordinates are viewport-relative
// and rectangles are given by inclusive corners.

#include <cstdint>
#include <span>
#include <vector>

namespace graph {

inline constexpr int kDetect = 0;
inline constexpr int kHercMono = 7;
inline constexpr int kVga = 9;
inline constexpr int kVgaMed = 1;
inline constexpr int kHercMonoHi = 0;
inline constexpr int kSolidFill = 1;
inline constexpr int kCopyPut = 0;
inline constexpr int kNotPut = 4;

struct Point {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct ViewPortType {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool clip = true;
};

// Reports the adapter of the installed machine: kHercMono or kVga.
void DetectGraph(int& driver, int& mode);
// Enters graphics mode: pages cleared, page 0 active and on view, viewport the whole
// screen, colour the mode's highest (15, or 1 on Hercules), background 0.
void InitGraph(int driver, int mode);
void CloseGraph();
bool GraphicsOn();

int GetMaxX();
int GetMaxY();
int GetMaxColor();

void SetViewPort(int x1, int y1, int x2, int y2, bool clip);
void GetViewSettings(ViewPortType& viewport);
void ClearViewPort();
void SetActivePage(int page);
void SetVisualPage(int page);
int GetActivePage();

void SetColor(int colour);
int GetColor();
void SetBkColor(int colour);
int GetBkColor();
void SetFillStyle(int pattern, int colour);

void PutPixel(int x, int y, int colour);
// Pixels of one colour put as PutPixel puts them, with the state (page, viewport,
// clipping, colour) looked up once instead of per pixel: text is drawn pixel by pixel.
// The state must not change while one is in use.
class PixelPen {
 public:
  explicit PixelPen(int colour);
  ~PixelPen();
  PixelPen(const PixelPen&) = delete;
  PixelPen& operator=(const PixelPen&) = delete;
  void Put(int x, int y) {
    drawn_ = true;
    const int sx = x + ox_, sy = y + oy_;
    if (sx < x1_ || sx > x2_ || sy < y1_ || sy > y2_) return;
    page_[sy * width_ + sx] = value_;
  }

 private:
  std::uint8_t* page_;
  int width_, activePage_;
  int x1_, y1_, x2_, y2_, ox_, oy_;
  std::uint8_t value_;
  bool drawn_ = false;
};
// Colour of a pixel of the active page; 0 outside the screen.
int GetPixel(int x, int y);
void Line(int x1, int y1, int x2, int y2);
void Rectangle(int x1, int y1, int x2, int y2);
void Bar(int x1, int y1, int x2, int y2);
void FillPoly(std::span<const Point> points);

// Image layout: width - 1 and height - 1 as 16-bit little-endian words, then each row
// as four plane rows (planes 3, 2, 1, 0) of B = (width - 1) / 8 + 1 bytes, bit 7 of a
// byte the leftmost pixel; on Hercules one plane row per row. Two reserved bytes end it.
unsigned ImageSize(int x1, int y1, int x2, int y2);
void GetImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer);
void PutImage(int x, int y, std::span<const std::uint8_t> image, int op);

}  // namespace graph
