// The graphics library's hot paths: a full-page fill, single pixels, and the title
// panel's image save and restore that every menu display does.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gfx/graph/graph.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace {

struct Screen {
  platform::Machine machine{std::make_unique<platform::NullBackend>(), platform::Config{}};
  platform::MachineScope scope{machine};
  Screen() { graph::InitGraph(graph::kVga, graph::kVgaMed); }
};

void FullPageBar(benchmark::State& state) {
  Screen screen;
  int colour = 0;
  for (auto _ : state) {
    graph::SetFillStyle(graph::kSolidFill, ++colour & 15);
    graph::Bar(0, 0, 639, 349);
  }
}
BENCHMARK(FullPageBar);

void TenThousandPutPixels(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    for (int i = 0; i < 10000; ++i) graph::PutPixel(i % 640, (i / 640) % 350, i & 15);
  }
}
BENCHMARK(TenThousandPutPixels);

void TitlePanelGetAndPutImage(benchmark::State& state) {
  Screen screen;
  std::vector<std::uint8_t> image(graph::ImageSize(185, 110, 461, 245));
  for (auto _ : state) {
    graph::GetImage(185, 110, 461, 245, image);
    graph::PutImage(185, 110, image, graph::kCopyPut);
  }
}
BENCHMARK(TitlePanelGetAndPutImage);

}  // namespace
