// The virtual printer on a whole day-page printout (41 bands of 640 columns): the
// bytes to an inked sheet, and the sheet to PNG and PDF files.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "../tests/support/printout_stream.h"
#include "platform/printing/private/escp.h"
#include "platform/printing/private/paper_files.h"

namespace {

using namespace platform::printing;

// The bytes are composed on the first call and kept, so later calls return the same buffer instead
// of paying for the stream again.
const std::vector<std::uint8_t>& DayPageBytes() {
  static const auto bytes = testing_support::PrintoutStream(testing_support::SampleDayPage());
  return bytes;
}

// The process id in the name keeps two runs at the same time from writing to each other's files;
// whoever asks for a path also unlinks it.
std::string ScratchPath(const char* ext) { return "/tmp/logbook-printer-bench-" + std::to_string(getpid()) + ext; }

void BM_PrintStream(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(PrintStream(DayPageBytes()));
}
BENCHMARK(BM_PrintStream)->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State& state) {
  // The sheet is inked before the loop, so the time covers only turning it into a file; each pass
  // writes to the same path, and the unlink comes after the timing.
  Paper paper = PrintStream(DayPageBytes());
  std::string path = ScratchPath(".png");
  for (auto _ : state) benchmark::DoNotOptimize(WritePng(paper, path));
  unlink(path.c_str());
}
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

void BM_WritePdf(benchmark::State& state) {
  Paper paper = PrintStream(DayPageBytes());
  std::string path = ScratchPath(".pdf");
  for (auto _ : state) benchmark::DoNotOptimize(WritePdf(paper, path));
  unlink(path.c_str());
}
BENCHMARK(BM_WritePdf)->Unit(benchmark::kMillisecond);

// Each pass inks one fresh sheet and hands it to both writers, so this time can be set against the
// sum of the three benchmarks above.
void BM_WholePrintout(benchmark::State& state) {
  std::string png = ScratchPath(".png"), pdf = ScratchPath(".pdf");
  for (auto _ : state) {
    Paper paper = PrintStream(DayPageBytes());
    benchmark::DoNotOptimize(WritePng(paper, png));
    benchmark::DoNotOptimize(WritePdf(paper, pdf));
  }
  unlink(png.c_str());
  unlink(pdf.c_str());
}
BENCHMARK(BM_WholePrintout)->Unit(benchmark::kMillisecond);

}  // namespace
