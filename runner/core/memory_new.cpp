// The general-purpose allocator of the process, replaced so that running out
// of memory ends through OutOfMemoryHandler with the size that was asked for:
// a new handler is not told the size. It stands in a file of its own so that a
// program that brings its own operator new (a test counting allocations) links
// that one instead of this. Under the address sanitizer its allocator stays in
// place: it reports exhaustion itself, and keeps checking that new and delete
// are paired.
#include <cstdlib>
#include <new>

#include "runner/core/memory.h"

#if !KW_SANITIZED_ALLOCATOR
void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) OutOfMemoryHandler(static_cast<int64_t>(size));
  return p;
}
// The blocks it hands out are the C library's; the array forms of the C++
// library reach these two.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
