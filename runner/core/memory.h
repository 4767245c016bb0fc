// The runner's tracked heap. Every block carries a 16-byte header
// {size, 0xDEADC0DE, 0xBAADB00B, 0} ahead of the pointer handed out, so a
// block from this heap can be told apart from other memory, and the bytes and
// blocks in use are counted.
#pragma once

#include <cstddef>
#include <cstdint>

// Whether the address sanitizer's allocator serves the process (it reports
// exhaustion itself; the runner's operator new is then not built).
#if defined(__SANITIZE_ADDRESS__)
#define KW_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_SANITIZED_ALLOCATOR 1
#endif
#endif
#ifndef KW_SANITIZED_ALLOCATOR
#define KW_SANITIZED_ALLOCATOR 0
#endif

namespace MemoryManager {

inline constexpr uint32_t kMarker1 = 0xDEADC0DEu;
inline constexpr uint32_t kMarker2 = 0xBAADB00Bu;
inline constexpr size_t kHeaderSize = 16;

// A new block of `size` bytes; null for size 0. `zero` fills the payload with 0.
// The caller's file and line are accepted for call-site symmetry, not recorded.
void* Alloc(uint32_t size, const char* file, int line, bool zero);
// Releases a block. Null is ignored; a pointer without the header is handed to
// the process heap unchanged.
void Free(void* p);
// Grows a block (never shrinks it); bytes past the old contents are zero.
// Growing a block this heap did not hand out halts the process.
void* Realloc(void* p, uint32_t size, const char* file, int line);
// Realloc on the pointer held in *slot, storing the result back.
void* ReallocPtr(void** slot, uint32_t size, const char* file, int line);
// True when p is non-null and carries the two marker words.
bool IsValid(const void* p);
// The payload size recorded in a block's header (0 for null).
uint32_t GetSize(const void* p);

void DumpUsage();
void DumpMemory(int mode, const char* title);
void Tick();

// Counters (bytes in use, live blocks).
uint32_t BytesInUse();
uint32_t LiveBlocks();

}  // namespace MemoryManager

// Installs the out-of-memory handler; idempotent.
void Memory_StartUp();
void Memory_ShutDown();
// Shows "Out of Memory!" (unless headless), prints the size and ends the
// process with exit code -1. Never returns. Blocks of this heap, operator new
// (memory_new.cpp) and, with -1 for a size they are not told, the other
// allocations of the C++ library end here when memory runs out.
[[noreturn]] void OutOfMemoryHandler(int64_t requestedSize);
// Set by the runner shell from -headless: the out-of-memory path then shows no box.
void Memory_SetHeadless(bool headless);

// Convenience wrappers used by the runner and by compiled game code.
void* Code_Alloc(uint32_t size);
void* Code_Realloc(void* p, uint32_t size);
void Code_Release(void* p);
void VM_FreeMem(void* p);

#define KW_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, false)
#define KW_ALLOC_ZERO(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define KW_REALLOC(p, size) MemoryManager::Realloc((p), (size), __FILE__, __LINE__)
#define KW_FREE(p) MemoryManager::Free(p)
