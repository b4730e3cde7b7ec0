#pragma once
// The drawn pixels of the active display page, for tests that compare drawings.

#include <ostream>
#include <set>
#include <tuple>

#include "gfx/graph/graph.h"
#include "platform/machine.h"

namespace testing_support {

struct Pixel {
  int x = 0, y = 0, colour = 0;
  auto operator<=>(const Pixel&) const = default;
  friend void PrintTo(const Pixel& p, std::ostream* os) { *os << "(" << p.x << "," << p.y << ":" << p.colour << ")"; }
};

// Every pixel of the screen that is not 0.
inline std::set<Pixel> SetPixels() {
  auto& video = platform::CurrentMachine().video();
  const std::uint8_t* page = video.Page(graph::GetActivePage());
  std::set<Pixel> pixels;
  for (int i = 0; i < video.width() * video.height(); ++i)
    if (page[i] != 0) pixels.insert({i % video.width(), i / video.width(), page[i]});
  return pixels;
}

inline std::set<Pixel> Shifted(const std::set<Pixel>& pixels, int dx, int dy) {
  std::set<Pixel> out;
  for (const Pixel& p : pixels) out.insert({p.x + dx, p.y + dy, p.colour});
  return out;
}

inline std::set<Pixel> Without(const std::set<Pixel>& all, const std::set<Pixel>& some) {
  std::set<Pixel> out;
  for (const Pixel& p : all)
    if (!some.contains(p)) out.insert(p);
  return out;
}

}  // namespace testing_support
