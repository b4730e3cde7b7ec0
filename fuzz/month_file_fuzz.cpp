// Any bytes as a month file, paged through by the month browser.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_targets::ScratchDirectory scratch;
  fuzz_targets::MonthFile(scratch, std::span(data, size));
  return 0;
}
