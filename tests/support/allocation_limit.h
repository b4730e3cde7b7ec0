#pragma once
// While an AllocationLimit lives, every allocation through operator new of more than
// `largest_bytes` fails with std::bad_alloc, as in a process whose memory has run out
// (the test program's operator new, in allocation_limit.cpp, looks at it).

#include <cstddef>

namespace testing_support {

class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t largest_bytes);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;

 private:
  std::size_t saved_;
};

}  // namespace testing_support
