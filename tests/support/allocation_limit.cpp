/*
 * Replaces the program's global operator new and delete so that a test can make large allocations
 * fail on demand. The forms of new all pass through one allocator, which compares the requested
 * size with a shared limit. AllocationLimit lowers that limit while it lives.
 */
#include "support/allocation_limit.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// The maximum means no limit. Atomic, because any thread may allocate while a test changes it.
std::atomic<std::size_t> largestBytes{std::numeric_limits<std::size_t>::max()};

void* Allocate(std::size_t size, std::size_t alignment) {
  if (size > largestBytes.load(std::memory_order_relaxed)) return nullptr;
  // malloc(0) may return null, which would look like a failed allocation.
  if (size == 0) size = 1;
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128.
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

namespace testing_support {

// Keeps the previous limit, so nested objects work if they end in reverse order.
AllocationLimit::AllocationLimit(std::size_t largest_bytes) : saved_(largestBytes.exchange(largest_bytes)) {}
AllocationLimit::~AllocationLimit() { largestBytes.store(saved_); }

}  // namespace testing_support

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
// The nothrow forms report a refused size as null instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
// free() suits memory from both malloc and aligned_alloc, so every delete can be the same.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
