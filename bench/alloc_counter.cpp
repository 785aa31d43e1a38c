// Brindle benchmarks - counts heap allocations by replacing malloc and its relatives in this binary
//
// glibc lets a program supply its own malloc family and routes its own
// internal allocations through it; operator new calls malloc, so counting
// here counts both. The real work is glibc's, through its __libc_ entry points.

#include <cstddef>
#include <cstdint>

#include "bench_common.h"

// NOLINTBEGIN(bugprone-reserved-identifier): glibc's own allocator, which the counting one calls
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {
// One thread runs the benchmarks; a plain counter keeps the hook cheap.
std::uint64_t allocations = 0;
}  // namespace

extern "C" {
void* malloc(std::size_t size) {
  ++allocations;
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  ++allocations;
  return __libc_calloc(count, size);
}
void* realloc(void* block, std::size_t size) {
  ++allocations;
  return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
void* memalign(std::size_t alignment, std::size_t size) {
  ++allocations;
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  ++allocations;
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, std::size_t alignment, std::size_t size) {
  ++allocations;
  void* block = __libc_memalign(alignment, size);
  if (block == nullptr) return 12;  // ENOMEM
  *result = block;
  return 0;
}
}

std::uint64_t bench::AllocationCount() { return allocations; }
