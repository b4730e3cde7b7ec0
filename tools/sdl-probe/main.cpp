// Drives the SDL window the way the program's waits do, for the window's benchmark and
// end-to-end test: `sdl-probe clock` is the menu's live-clock loop (look at the time,
// look for a key; Up/Down move a highlight bar, Esc ends), `sdl-probe pause` the
// closing pause (19999 looks for a key, then prints how long they took in ms),
// `sdl-probe sleep` the accuracy of Delay (mean and worst lateness in µs per length).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/errors.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/video.h"

namespace {

using platform::Backend;
using platform::VideoMemory;

void FillRect(VideoMemory& video, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  std::uint8_t* page = video.Page(video.visual_page());
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) page[y * video.width() + x] = colour;
  video.Touch(video.visual_page());
}

void Show(Backend& backend, VideoMemory& video) {
  if (video.changed()) backend.Present(video.TakeFrame());
}

int RunClock(Backend& backend, VideoMemory& video) {
  int item = 0;
  int lastSecond = -1;
  auto drawItems = [&] {
    for (int i = 0; i < 5; ++i) FillRect(video, 200, 60 + i * 40, 440, 90 + i * 40, i == item ? 14 : 7);
  };
  drawItems();
  for (;;) {
    platform::LocalDateTime now = backend.LocalNow();
    if (now.second != lastSecond) {
      // Ten cells, one lit for the units digit of the second.
      for (int i = 0; i < 10; ++i) FillRect(video, 120 + i * 40, 300, 150 + i * 40, 316, i == now.second % 10 ? 15 : 8);
      lastSecond = now.second;
    }
    Show(backend, video);
    if (backend.QuitRequested()) return 0;
    if (!backend.PeekKey()) continue;
    platform::KeyEvent key = backend.TakeKey();
    if (key.ascii == 27) return 0;
    if (key.ascii == 0 && key.scan == 0x50) item = (item + 1) % 5;
    if (key.ascii == 0 && key.scan == 0x48) item = (item + 4) % 5;
    if (key.ascii >= '0' && key.ascii <= '9') FillRect(video, 20, 20, 60, 40, key.ascii - '0');
    drawItems();
  }
}

int RunPause(Backend& backend, VideoMemory& video) {
  FillRect(video, 0, 0, video.width() - 1, video.height() - 1, 4);
  Show(backend, video);
  const std::uint64_t start = backend.NowUs();
  for (std::uint32_t count = 1; count < 20000; ++count)
    if (backend.PeekKey()) break;
  std::printf("%llu\n", static_cast<unsigned long long>((backend.NowUs() - start) / 1000));
  return 0;
}

int RunSleep(Backend& backend) {
  for (std::uint32_t delay_ms : {1u, 2u, 5u, 10u, 17u, 50u}) {
    std::uint64_t total = 0, worst = 0;
    const int repeats = 20;
    for (int i = 0; i < repeats; ++i) {
      const std::uint64_t start = backend.NowUs();
      backend.SleepMs(delay_ms);
      const std::uint64_t late = backend.NowUs() - start - delay_ms * 1000u;
      total += late;
      worst = std::max(worst, late);
    }
    std::printf("%u ms: mean %llu us late, worst %llu us\n", delay_ms, static_cast<unsigned long long>(total / repeats),
                static_cast<unsigned long long>(worst));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "clock";
  platform::Config config;
  try {
    config = platform::ParseConfig([](const char* name) { return std::getenv(name); });
  } catch (const platform::ConfigError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 2;
  }
  std::string error;
  auto backend = platform::sdl::CreateSdlBackend(config, error);
  if (!backend) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  VideoMemory video;
  video.SetMode(config.adapter);
  video.SetBackground(1);
  try {
    if (mode == "pause") return RunPause(*backend, video);
    if (mode == "sleep") return RunSleep(*backend);
    return RunClock(*backend, video);
  } catch (const platform::QuitRequest&) {
    return 0;
  }
}
