// Ten years of a diary: a folder of 120 full month files (every slot of every day
// holding 60 characters). The calendar page from its key to its finished picture, the
// step to the next month's page, a search that reads through all 120 files to the box
// that says nothing more is found, and the list of results of a search through them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "gfx/display.h"
#include "monthlog/calendar_page.h"
#include "monthlog/month_file.h"
#include "monthlog/month_folder.h"
#include "monthlog/month_search.h"
#include "monthlog/results_page.h"
#include "platform/machine.h"
#include "platform/null_backend.h"

namespace {

using monthlog::MonthKey;

constexpr MonthKey kFirstMonth{2015, 1};
constexpr int kMonths = 120;

// The keys each run is given, over and over.
class KeysBackend : public platform::NullBackend {
 public:
  platform::KeyEvent TakeKey() override {
    if (keys.empty()) return {13, 28};
    const platform::KeyEvent key = keys.front();
    keys.pop_front();
    return key;
  }
  std::deque<platform::KeyEvent> keys;
};

// The folder, made once in a scratch directory that is also the current one.
class TenYears {
 public:
  TenYears() {
    dir_ = std::filesystem::temp_directory_path() / ("logbook-glance-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
    MonthKey month = kFirstMonth;
    for (int m = 0; m < kMonths; ++m, month = monthlog::NextMonth(month)) {
      const auto name = monthlog::MonthFileNameOf(month);
      std::ofstream out(std::string(reinterpret_cast<const char*>(name.bytes.data()), name.size()), std::ios::binary);
      for (int day = 1; day <= monthlog::DaysIn(month); ++day) {
        monthlog::DayRecord record;
        for (auto& slot : record.slots) slot.Assign(gfx::AsciiBytes(std::string(60, 'a' + (day + m) % 26)));
        const auto bytes = monthlog::DayRecordBytes(record);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      }
    }
  }
  ~TenYears() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::filesystem::path dir_;
};

TenYears& Folder() {
  static TenYears folder;
  return folder;
}

struct Screen {
  KeysBackend* backend = new KeysBackend;
  platform::Machine machine{std::unique_ptr<platform::Backend>(backend), platform::Config{}};
  platform::MachineScope scope{machine};
  Screen() {
    Folder();
    gfx::InitDisplay();
    gfx::SetScreenViewPort();
  }
};

const monthlog::BrowserPlace kLastMonthDay5{monthlog::MonthFileNameOf({2024, 12}), 4};

// F3 to the finished page; the Esc that follows only returns.
void CalendarPage(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    screen.backend->keys = {{27, 1}};
    benchmark::DoNotOptimize(monthlog::CalendarPage(kLastMonthDay5));
  }
}
BENCHMARK(CalendarPage)->Unit(benchmark::kMillisecond);

// PgUp to the month before: its file read and its page drawn (less the page above).
void CalendarPageAndPreviousMonth(benchmark::State& state) {
  Screen screen;
  for (auto _ : state) {
    screen.backend->keys = {{0, 73}, {27, 1}};
    benchmark::DoNotOptimize(monthlog::CalendarPage(kLastMonthDay5));
  }
}
BENCHMARK(CalendarPageAndPreviousMonth)->Unit(benchmark::kMillisecond);

// The Enter that ends the search question, from the first month through all 120 files
// to the box that says nothing more is found; the Enter that closes it only returns.
void SearchThroughAllMonths(benchmark::State& state) {
  Screen screen;
  const auto first = monthlog::MonthFileNameOf(kFirstMonth);
  const auto text = gfx::AsciiBytes("not in the diary");
  for (auto _ : state) {
    const auto found = monthlog::FindDayHolding(text, first, 0);
    if (found) state.SkipWithError("found what is not there");
    monthlog::NothingMoreFoundBox(monthlog::NothingFound::AtAll, {});
  }
}
BENCHMARK(SearchThroughAllMonths)->Unit(benchmark::kMillisecond);

// The Enter that ends the question of the list (F5), through all 120 files to the
// finished page of the list; "aaaa" stands in 1 day in 26, 1,390 slots. The Esc that
// follows only returns.
void ListOfResults(benchmark::State& state) {
  Screen screen;
  const auto text = gfx::AsciiBytes("aaaa");
  for (auto _ : state) {
    screen.backend->keys = {{27, 1}};
    const monthlog::SlotsHolding results = monthlog::FindSlotsHolding(text);
    std::size_t line = 0;
    benchmark::DoNotOptimize(monthlog::ResultsPage(results, text, line));
    state.counters["lines"] = static_cast<double>(results.slots.size());
  }
}
BENCHMARK(ListOfResults)->Unit(benchmark::kMillisecond);

// PgDn on the list: the next page of lines drawn (less the first page and the Esc).
void ListOfResultsNextPage(benchmark::State& state) {
  Screen screen;
  const auto text = gfx::AsciiBytes("aaaa");
  const monthlog::SlotsHolding results = monthlog::FindSlotsHolding(text);
  for (auto _ : state) {
    screen.backend->keys = {{0, 81}, {27, 1}};
    std::size_t line = 0;
    benchmark::DoNotOptimize(monthlog::ResultsPage(results, text, line));
  }
}
BENCHMARK(ListOfResultsNextPage)->Unit(benchmark::kMillisecond);

}  // namespace
