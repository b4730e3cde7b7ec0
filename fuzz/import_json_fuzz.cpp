// Any bytes as the JSON input of logbook-tool import, read without a month file
// or a process around it, so a second of fuzzing is thousands of inputs.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_targets::ImportJson(std::span(data, size));
  return 0;
}
