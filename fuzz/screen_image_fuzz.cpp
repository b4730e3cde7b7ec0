// Any bytes as the title picture file.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_targets::ScratchDirectory scratch;
  fuzz_targets::ScreenImage(scratch, std::span(data, size));
  return 0;
}
