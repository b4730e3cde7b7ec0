// Any bytes as the help file, paged through by the viewer.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz_targets::ScratchDirectory scratch;
  fuzz_targets::HelpFile(scratch, std::span(data, size));
  return 0;
}
