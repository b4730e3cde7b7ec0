// Any bytes at all on the printer port: the virtual printer must neither crash nor read
// past what it was given.
//
// Not part of the default build. With clang, from the repository root:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc \
//     fuzz/printer_fuzz.cpp src/platform/printer/escp.cpp src/platform/printer/paper.cpp \
//     $(pkg-config --cflags --libs cairo) -o printer_fuzz
//   ./printer_fuzz -max_len=65536
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/printer/escp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::printer::PrintStream(std::span(data, size));
  return 0;
}
