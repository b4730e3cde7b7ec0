// Any bytes as the records of a month file, taken apart without a session.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_targets::MonthRecords(std::span(data, size));
  return 0;
}
