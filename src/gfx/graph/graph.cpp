/*
 * Draws pixels, lines, filled shapes and saved images into the machine's display memory, which
 * holds one colour value per byte. Colours, fill style, viewport and active page sit in a
 * GraphState belonging to the current machine. A drawing call typically takes the active page and
 * the clip rectangle, adds the viewport origin to its coordinates, writes what lies inside and
 * finally calls Touch to mark the page as changed. InitGraph belongs before any drawing, since it
 * sets the video mode on which the screen size and the stored colour values depend.
 */
#include "gfx/graph/graph.h"

#include <algorithm>
#include <vector>

#include "platform/machine.h"

namespace graph {
namespace {

// The viewport corners are inclusive. InitGraph replaces them and both colours to suit the mode it
// has set. Colours are kept as passed and reduced by Stored only when something is drawn.
struct GraphState {
  bool on = false;
  int activePage = 0;
  int vx1 = 0, vy1 = 0, vx2 = 639, vy2 = 349;
  bool clip = true;
  int colour = 15;
  int fillPattern = kSolidFill;
  int fillColour = 15;
};

// The graphics library's state for the installed machine's program.
GraphState& State() { return platform::CurrentMachine().part<GraphState>(); }

platform::VideoMemory& Video() { return platform::CurrentMachine().video(); }

bool Mono() { return Video().monochrome(); }

// Gives the byte kept in the page: on a monochrome screen 1 for any colour but 0, otherwise the
// low four bits, so colour 17 is stored as 1.
std::uint8_t Stored(int colour) {
  if (Mono()) return colour != 0 ? 1 : 0;
  return static_cast<std::uint8_t>(colour & 15);
}

// The drawable area in screen coordinates: the viewport when clipping, else the screen;
// and the viewport's origin, so that drawing loops need not look the state up per pixel.
struct Clip {
  int x1, y1, x2, y2;
  int ox, oy;
};

// Limits drawing to the screen even if a viewport corner lies outside it, which keeps writes
// within the page. With clipping off the viewport's origin still shifts coordinates. A viewport
// wholly off the screen gives a first edge beyond the last, and the range tests then reject all
// pixels.
Clip ClipRect() {
  GraphState& state = State();
  auto& video = Video();
  Clip c{0, 0, video.width() - 1, video.height() - 1, state.vx1, state.vy1};
  if (state.clip) {
    c.x1 = std::max(c.x1, state.vx1);
    c.y1 = std::max(c.y1, state.vy1);
    c.x2 = std::min(c.x2, state.vx2);
    c.y2 = std::min(c.y2, state.vy2);
  }
  return c;
}

// Writes one pixel given in viewport coordinates, clipped.
inline void Plot(std::uint8_t* page, int width, const Clip& c, int x, int y, std::uint8_t value) {
  int sx = x + c.ox;
  int sy = y + c.oy;
  if (sx < c.x1 || sx > c.x2 || sy < c.y1 || sy > c.y2) return;
  page[sy * width + sx] = value;
}

// Tests the row once and trims the two ends, so a span needs a single fill. Both columns are
// inclusive; a span that is reversed or entirely clipped writes nothing.
void FillSpan(std::uint8_t* page, int width, const Clip& c, int x1, int x2, int y, std::uint8_t value) {
  int sy = y + c.oy;
  if (sy < c.y1 || sy > c.y2) return;
  int sx1 = std::max(x1 + c.ox, c.x1);
  int sx2 = std::min(x2 + c.ox, c.x2);
  if (sx1 > sx2) return;
  std::fill(page + sy * width + sx1, page + sy * width + sx2 + 1, value);
}

// Pattern 0 fills with value 0 whatever the fill colour; any other pattern number is drawn solid.
std::uint8_t FillValue() { return Stored(State().fillPattern == 0 ? 0 : State().fillColour); }

// Bresenham's integer line, with both end points drawn. Because dy is held negative, one loop
// serves all slopes and directions. From (0, 0) to (3, 1) err starts at 2 and the pixels are (0,
// 0), (1, 0), (2, 1), (3, 1).
void DrawLine(int x1, int y1, int x2, int y2, std::uint8_t value) {
  GraphState& state = State();
  auto& video = Video();
  std::uint8_t* page = video.Page(state.activePage);
  Clip c = ClipRect();
  int dx = std::abs(x2 - x1), sx = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Plot(page, video.width(), c, x1, y1, value);
    // Tested after plotting, so a line whose ends coincide still gives one pixel.
    if (x1 == x2 && y1 == y2) break;
    // Taken once for both tests; the x step changes err and must not influence the y decision.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
  video.Touch(state.activePage);
}

// Eight pixels go into a byte, rounded up: width 8 needs 1 byte, width 9 needs 2.
unsigned PlaneBytes(int width) { return static_cast<unsigned>((width - 1) / 8 + 1); }

unsigned Planes() { return Mono() ? 1u : 4u; }

}  // namespace

void DetectGraph(int& driver, int& mode) {
  bool mono = platform::CurrentMachine().config().adapter == platform::Adapter::Hercules;
  driver = mono ? kHercMono : kVga;
  mode = mono ? kHercMonoHi : kVgaMed;
}

void InitGraph(int driver, int /*mode*/) {
  GraphState& state = State();
  auto& video = Video();
  // The mode must be set before the state is filled in, because the width, height and highest
  // colour below are read from it.
  video.SetMode(driver == kHercMono ? platform::Adapter::Hercules : platform::Adapter::Vga);
  state = GraphState{};
  state.on = true;
  state.vx2 = video.width() - 1;
  state.vy2 = video.height() - 1;
  state.colour = GetMaxColor();
  state.fillColour = GetMaxColor();
}

void CloseGraph() {
  GraphState& state = State();
  // Makes a repeated call harmless: the display is closed once for each InitGraph.
  if (!state.on) return;
  state.on = false;
  platform::CurrentMachine().CloseDisplay();
}

bool GraphicsOn() { return State().on; }

int GetMaxX() { return Video().width() - 1; }
int GetMaxY() { return Video().height() - 1; }
int GetMaxColor() { return Mono() ? 1 : 15; }

// The corners are stored unchecked; they are limited to the screen when something is drawn or
// cleared.
void SetViewPort(int x1, int y1, int x2, int y2, bool clip) {
  GraphState& state = State();
  state.vx1 = x1;
  state.vy1 = y1;
  state.vx2 = x2;
  state.vy2 = y2;
  state.clip = clip;
}

void GetViewSettings(ViewPortType& viewport) {
  const GraphState& state = State();
  viewport = {state.vx1, state.vy1, state.vx2, state.vy2, state.clip};
}

// Sets the part of the viewport that is on the screen to 0, regardless of the clip flag and the
// fill style.
void ClearViewPort() {
  GraphState& state = State();
  auto& video = Video();
  std::uint8_t* page = video.Page(state.activePage);
  int x1 = std::max(state.vx1, 0), x2 = std::min(state.vx2, video.width() - 1);
  int y1 = std::max(state.vy1, 0), y2 = std::min(state.vy2, video.height() - 1);
  // The x1 <= x2 test keeps a viewport beside the screen from passing std::fill a reversed range.
  for (int y = y1; y <= y2 && x1 <= x2; ++y)
    std::fill(page + y * video.width() + x1, page + y * video.width() + x2 + 1, std::uint8_t{0});
  video.Touch(state.activePage);
}

// Only the lowest bit counts, so page 2 means page 0. The active page may differ from the one on
// view, which lets a picture be built unseen.
void SetActivePage(int page) { State().activePage = page & 1; }
void SetVisualPage(int page) { Video().SetVisualPage(page & 1); }
int GetActivePage() { return State().activePage; }

void SetColor(int colour) { State().colour = colour; }
int GetColor() { return State().colour; }
void SetBkColor(int colour) { Video().SetBackground(static_cast<std::uint8_t>(colour & 15)); }
int GetBkColor() { return Video().background(); }

void SetFillStyle(int pattern, int colour) {
  GraphState& state = State();
  state.fillPattern = pattern;
  state.fillColour = colour;
}

void PutPixel(int x, int y, int colour) {
  GraphState& state = State();
  auto& video = Video();
  Plot(video.Page(state.activePage), video.width(), ClipRect(), x, y, Stored(colour));
  video.Touch(state.activePage);
}

// Copies everything Put needs, so a later SetColor or SetViewPort has no effect on a pen that
// already exists.
PixelPen::PixelPen(int colour) {
  const GraphState& state = State();
  auto& video = Video();
  const Clip c = ClipRect();
  page_ = video.Page(state.activePage);
  width_ = video.width();
  activePage_ = state.activePage;
  x1_ = c.x1, y1_ = c.y1, x2_ = c.x2, y2_ = c.y2, ox_ = c.ox, oy_ = c.oy;
  value_ = Stored(colour);
}

// As PutPixel, the page is marked changed by any pixel asked for, clipped or not.
PixelPen::~PixelPen() {
  if (drawn_) Video().Touch(activePage_);
}

namespace {
// The pixel at (x, y) of the viewport on the active page; 0 off the screen.
int PixelOf(const GraphState& state, platform::VideoMemory& video, int x, int y) {
  int sx = x + state.vx1, sy = y + state.vy1;
  // Checked against the screen, not the viewport, so pixels outside the viewport can be read even
  // while clipping is on.
  if (sx < 0 || sy < 0 || sx >= video.width() || sy >= video.height()) return 0;
  return video.Page(state.activePage)[sy * video.width() + sx];
}
}  // namespace

int GetPixel(int x, int y) { return PixelOf(State(), Video(), x, y); }

void Line(int x1, int y1, int x2, int y2) { DrawLine(x1, y1, x2, y2, Stored(State().colour)); }

void Rectangle(int x1, int y1, int x2, int y2) {
  GraphState& state = State();
  std::uint8_t value = Stored(state.colour);
  DrawLine(x1, y1, x2, y1, value);
  DrawLine(x2, y1, x2, y2, value);
  DrawLine(x2, y2, x1, y2, value);
  DrawLine(x1, y2, x1, y1, value);
}

void Bar(int x1, int y1, int x2, int y2) {
  GraphState& state = State();
  // Corners may come in either order; without the swaps a reversed pair would draw nothing.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  auto& video = Video();
  std::uint8_t* page = video.Page(state.activePage);
  Clip c = ClipRect();
  std::uint8_t value = FillValue();
  for (int y = y1; y <= y2; ++y) FillSpan(page, video.width(), c, x1, x2, y, value);
  video.Touch(state.activePage);
}

void FillPoly(std::span<const Point> points) {
  GraphState& state = State();
  // The point list closes itself, the last point joining the first, so it need not repeat the
  // first one.
  if (points.size() < 2) return;
  auto& video = Video();
  std::uint8_t* page = video.Page(state.activePage);
  Clip c = ClipRect();
  std::uint8_t value = FillValue();
  int minY = points[0].y, maxY = points[0].y;
  for (const auto& p : points) {
    minY = std::min<int>(minY, p.y);
    maxY = std::max<int>(maxY, p.y);
  }
  // Even-odd scan conversion at pixel centres; the outline drawn afterwards covers
  // the boundary pixels themselves.
  std::vector<int> crossings;
  for (int y = minY; y <= maxY; ++y) {
    crossings.clear();
    double cy = y + 0.5;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& a = points[i];
      const Point& b = points[(i + 1) % points.size()];
      // Skips edges with both ends on the same side of the row centre. Whole-numbered y never
      // equals a centre at .5, so horizontal edges always drop out and the division below cannot
      // be by zero.
      if ((a.y <= cy) == (b.y <= cy)) continue;
      double t = (cy - a.y) / static_cast<double>(b.y - a.y);
      // Interpolates the column and rounds it. For the edge (0, 0) to (10, 4) at row 1, cy is 1.5,
      // t is 0.375 and x is 3.75, giving column 4.
      crossings.push_back(static_cast<int>(a.x + t * (b.x - a.x) + 0.5));
    }
    std::sort(crossings.begin(), crossings.end());
    // Sorted crossings bound the inside in pairs: 2, 5, 8, 11 fill columns 2-5 and 8-11 and leave
    // the gap.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
      FillSpan(page, video.width(), c, crossings[i], crossings[i + 1], y, value);
  }
  // The outline uses the drawing colour, not the fill colour, so it has to come after the fill or
  // be painted over.
  std::uint8_t outline = Stored(state.colour);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& a = points[i];
    const Point& b = points[(i + 1) % points.size()];
    DrawLine(a.x, a.y, b.x, b.y, outline);
  }
  video.Touch(state.activePage);
}

// The 6 covers the two size words and the two closing bytes. An area of 9 x 2 pixels takes 6 + 4 *
// 2 * 2 = 22 bytes in 16 colours and 10 on Hercules.
unsigned ImageSize(int x1, int y1, int x2, int y2) {
  int width = std::abs(x2 - x1) + 1;
  int height = std::abs(y2 - y1) + 1;
  return 6 + Planes() * PlaneBytes(width) * static_cast<unsigned>(height);
}

void GetImage(int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int width = x2 - x1 + 1, height = y2 - y1 + 1;
  // A buffer that is too small is left untouched, and the caller gets no sign of it.
  if (buffer.size() < ImageSize(x1, y1, x2, y2)) return;
  unsigned bytes = PlaneBytes(width), planes = Planes();
  buffer[0] = static_cast<std::uint8_t>((width - 1) & 0xFF);
  buffer[1] = static_cast<std::uint8_t>((width - 1) >> 8);
  buffer[2] = static_cast<std::uint8_t>((height - 1) & 0xFF);
  buffer[3] = static_cast<std::uint8_t>((height - 1) >> 8);
  std::uint8_t* out = buffer.data() + 4;
  // The loop below only sets bits, so old buffer contents must be cleared first; the + 2 covers
  // the closing bytes.
  std::fill(out, out + planes * bytes * height + 2, std::uint8_t{0});
  const GraphState& state = State();
  auto& video = Video();
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      int value = PixelOf(state, video, x1 + col, y1 + row);
      // The leftmost pixel is the top bit: column 10 lands in byte 1 with mask 0x20.
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (col & 7));
      for (unsigned p = 0; p < planes; ++p) {
        // Plane rows are stored 3, 2, 1, 0; on Hercules the one plane is the pixel.
        unsigned plane = planes == 1 ? 0 : 3 - p;
        bool set = planes == 1 ? value != 0 : ((value >> plane) & 1) != 0;
        // Colour 5 (binary 0101) sets its bit in planes 2 and 0, which are the rows p = 1 and p =
        // 3.
        if (set) out[(row * planes + p) * bytes + col / 8] |= bit;
      }
    }
  }
}

// Width and height come from the image, but the plane count comes from the current mode, so an
// image has to be shown with the same number of planes it was taken with.
void PutImage(int x, int y, std::span<const std::uint8_t> image, int op) {
  GraphState& state = State();
  if (image.size() < 4) return;
  int width = (image[0] | image[1] << 8) + 1;
  int height = (image[2] | image[3] << 8) + 1;
  unsigned bytes = PlaneBytes(width), planes = Planes();
  std::size_t rowBytes = planes * bytes;
  // An image shorter than its header says shows only its complete rows.
  std::size_t rows = std::min<std::size_t>(height, (image.size() - 4) / rowBytes);
  auto& video = Video();
  std::uint8_t* page = video.Page(state.activePage);
  Clip c = ClipRect();
  int mask = Mono() ? 1 : 15;
  const std::uint8_t* in = image.data() + 4;
  for (std::size_t row = 0; row < rows; ++row) {
    int sy = y + static_cast<int>(row) + state.vy1;
    // Clipped rows and columns are skipped rather than shifted, so the visible part stays aligned
    // with the image data.
    if (sy < c.y1 || sy > c.y2) continue;
    for (int col = 0; col < width; ++col) {
      int sx = x + col + state.vx1;
      if (sx < c.x1 || sx > c.x2) continue;
      std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (col & 7));
      int value = 0;
      for (unsigned p = 0; p < planes; ++p) {
        if (in[row * rowBytes + p * bytes + col / 8] & bit) value |= planes == 1 ? 1 : 1 << (3 - p);
      }
      std::uint8_t& pixel = page[sy * video.width() + sx];
      switch (op) {
        // XorPut combines with the pixel already there, so putting the same image twice at one
        // place restores the background.
        case 1: pixel = static_cast<std::uint8_t>(pixel ^ value); break;  // XorPut
        case 2: pixel = static_cast<std::uint8_t>(pixel | value); break;  // OrPut
        case 3: pixel = static_cast<std::uint8_t>(pixel & value); break;  // AndPut
        // The mask drops the inverted bits above the pixel's range: 5 becomes 10 in 16 colours,
        // and 1 becomes 0 in monochrome.
        case kNotPut: pixel = static_cast<std::uint8_t>(~value & mask); break;
        // Takes kCopyPut and also any unknown op as a plain copy.
        default: pixel = static_cast<std::uint8_t>(value); break;
      }
    }
  }
  video.Touch(state.activePage);
}

}  // namespace graph
