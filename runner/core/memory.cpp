#include "runner/core/memory.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/platform.h"
#include "runner/core/console.h"

namespace {

struct BlockHeader {
  uint32_t size;
  uint32_t marker1;
  uint32_t marker2;
  uint32_t zero;
};
static_assert(sizeof(BlockHeader) == MemoryManager::kHeaderSize);

std::atomic<uint32_t> g_bytesInUse{0};
std::atomic<uint32_t> g_liveBlocks{0};
std::atomic<uint32_t> g_ticks{0};
std::atomic<bool> g_started{false};
std::atomic<bool> g_headless{false};

BlockHeader* HeaderOf(const void* p) {
  return reinterpret_cast<BlockHeader*>(static_cast<char*>(const_cast<void*>(p)) - sizeof(BlockHeader));
}

void NewHandler() { OutOfMemoryHandler(-1); }

// Runs before the global constructors of the runner's tables.
[[maybe_unused]] __attribute__((constructor(101))) void StartUpEarly() { Memory_StartUp(); }

}  // namespace

namespace MemoryManager {

void* Alloc(uint32_t size, const char*, int, bool zero) {
  if (size == 0) return nullptr;
  size_t total = size_t{size} + sizeof(BlockHeader);
  // A block and its header must fit in 32 bits: a larger request is taken as
  // the heap running out.
  if (total > UINT32_MAX) OutOfMemoryHandler(static_cast<int64_t>(total));
  // A zeroed block comes from calloc: a large one is a fresh mapping the
  // kernel already zeroed, so its pages stay unused until written (a render
  // target's memory copy or a grid that is never filled costs nothing).
  void* raw = zero ? std::calloc(1, total) : std::malloc(total);
  if (!raw) OutOfMemoryHandler(static_cast<int64_t>(total));
  auto* h = static_cast<BlockHeader*>(raw);
  *h = BlockHeader{size, kMarker1, kMarker2, 0};
  g_bytesInUse.fetch_add(size, std::memory_order_relaxed);
  g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return h + 1;
}

void Free(void* p) {
  if (!p) return;
  if (!IsValid(p)) {
    std::free(p);
    return;
  }
  BlockHeader* h = HeaderOf(p);
  g_bytesInUse.fetch_sub(h->size, std::memory_order_relaxed);
  g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  h->marker1 = 0;  // a second release of the same block is no longer mistaken for ours
  h->marker2 = 0;
  std::free(h);
}

void* Realloc(void* p, uint32_t size, const char* file, int line) {
  if (!p) return size == 0 ? nullptr : Alloc(size, file, line, true);
  if (!IsValid(p)) {
    std::fprintf(stderr, "MemoryManager::Realloc: block %p was not allocated by the memory manager\n", p);
    std::abort();
  }
  uint32_t old = HeaderOf(p)->size;
  if (size <= old) return p;
  void* grown = Alloc(size, file, line, true);
  std::memcpy(grown, p, old);
  Free(p);
  return grown;
}

void* ReallocPtr(void** slot, uint32_t size, const char* file, int line) {
  *slot = Realloc(*slot, size, file, line);
  return *slot;
}

// Looks at the 16 bytes ahead of any pointer it is given: that is how a block of
// this heap is told apart from interior pointers into other memory, so the
// read is deliberate and exempt from the address sanitizer.
__attribute__((no_sanitize("address"))) bool IsValid(const void* p) {
  if (!p) return false;
  const BlockHeader* h = HeaderOf(p);
  return h->marker1 == kMarker1 && h->marker2 == kMarker2;
}

uint32_t GetSize(const void* p) { return IsValid(p) ? HeaderOf(p)->size : 0; }

void DumpUsage() {
  uint32_t bytes = g_bytesInUse.load();
  g_Console.debug->Output("Total memory used = %d(0x%08lx) bytes\n", static_cast<int>(bytes),
                          static_cast<unsigned long>(bytes));
}

void DumpMemory(int, const char*) {}

void Tick() { g_ticks.fetch_add(1, std::memory_order_relaxed); }

uint32_t BytesInUse() { return g_bytesInUse.load(); }
uint32_t LiveBlocks() { return g_liveBlocks.load(); }

}  // namespace MemoryManager

void Memory_StartUp() {
  if (g_started.exchange(true)) return;
  std::set_new_handler(NewHandler);
}

void Memory_ShutDown() {}

void Memory_SetHeadless(bool headless) { g_headless = headless; }

void OutOfMemoryHandler(int64_t requestedSize) {
  if (!g_headless) platform::ShowMessageBox("Fatal Memory Error", "Out of Memory!", platform::MessageBoxKind::Error);
  std::printf("Out of Memory allocating %lld bytes\n", static_cast<long long>(requestedSize));
  std::fflush(stdout);
  std::_Exit(-1);
}

void* Code_Alloc(uint32_t size) { return MemoryManager::Alloc(size, "Files/Code/Code_Main", __LINE__, false); }
void* Code_Realloc(void* p, uint32_t size) { return MemoryManager::Realloc(p, size, "Files/Code/Code_Main", __LINE__); }
void Code_Release(void* p) { MemoryManager::Free(p); }
void VM_FreeMem(void* p) { MemoryManager::Free(p); }
