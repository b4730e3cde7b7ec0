// Any bytes as the pages of the help file, drawn without a session.
#include "fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One machine for the whole run: building one per input would cost more than the reading.
  static testing_support::TestMachine machine;
  static const bool ready = (gfx::InitDisplay(), true);
  (void)ready;
  fuzz_targets::HelpPages(std::span(data, size));
  return 0;
}
