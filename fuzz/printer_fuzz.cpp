// Any bytes at all on the printer port: the virtual printer must neither crash nor read
// past what it was given.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_targets::PrinterStream(std::span(data, size));
  return 0;
}
