// Any bytes as a headless key script.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_targets::KeyScript(std::span(data, size));
  return 0;
}
