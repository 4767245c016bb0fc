/*
 * Checks the memory manager's block header, its usage counters, its growing of blocks, its
 * treatment of pointers it didn't hand out and the way it ends the process. The counters belong to
 * the whole process, so the tests save the starting values and compare differences. Calls meant to
 * end the process run in the child process of a death test, which leaves the parent's counters and
 * settings alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "runner/core/memory.h"
#include "tests/support/capture_console.h"

TEST(MemoryManager, HeaderCountersAndRelease) {
  uint32_t bytes0 = MemoryManager::BytesInUse();
  uint32_t blocks0 = MemoryManager::LiveBlocks();

  // The last argument asks for zero-filled memory, which the loop below checks byte by byte.
  auto* p = static_cast<uint8_t*>(MemoryManager::Alloc(100, __FILE__, __LINE__, true));
  ASSERT_NE(p, nullptr);
  uint32_t header[4];
  // The 16 bytes in front of the block hold four 32-bit words: the size, two fixed marks and a
  // zero. Copying them out avoids reading the bytes through a pointer of another type.
  std::memcpy(header, p - 16, 16);
  EXPECT_EQ(header[0], 100u);
  EXPECT_EQ(header[1], 0xDEADC0DEu);
  EXPECT_EQ(header[2], 0xBAADB00Bu);
  EXPECT_EQ(header[3], 0u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0);
  // Only the requested 100 bytes are counted; the header's 16 are not.
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes0 + 100);
  EXPECT_EQ(MemoryManager::LiveBlocks(), blocks0 + 1);
  EXPECT_TRUE(MemoryManager::IsValid(p));

  MemoryManager::Free(p);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes0);
  EXPECT_EQ(MemoryManager::LiveBlocks(), blocks0);
}

TEST(MemoryManager, SizeZeroAndNull) {
  uint32_t blocks0 = MemoryManager::LiveBlocks();
  // A request for nothing gives null and creates no block, so the live count stays the same.
  EXPECT_EQ(MemoryManager::Alloc(0, __FILE__, __LINE__, false), nullptr);
  EXPECT_EQ(MemoryManager::Realloc(nullptr, 0, __FILE__, __LINE__), nullptr);
  MemoryManager::Free(nullptr);
  EXPECT_EQ(MemoryManager::LiveBlocks(), blocks0);
}

TEST(MemoryManager, ForeignBlocksAreNotValidButFreeable) {
  void* plain = std::malloc(64);
  // Filled so that the header check below reads defined bytes, none of which can match the marks.
  std::memset(plain, 0, 64);
  // The offset of 32 keeps the 16 bytes in front of the pointer inside the allocation.
  EXPECT_FALSE(MemoryManager::IsValid(static_cast<char*>(plain) + 32));
  uint32_t blocks0 = MemoryManager::LiveBlocks();
  MemoryManager::Free(plain);  // handed to the process heap unchanged
  EXPECT_EQ(MemoryManager::LiveBlocks(), blocks0);
  EXPECT_FALSE(MemoryManager::IsValid(nullptr));
}

TEST(MemoryManager, ReallocGrowsZeroFilledAndNeverShrinks) {
  auto* p = static_cast<char*>(KW_ALLOC(8));
  std::memcpy(p, "abcdefg", 8);
  uint32_t bytes = MemoryManager::BytesInUse();

  EXPECT_EQ(KW_REALLOC(p, 4), p);  // not larger: same block, nothing changes
  // Size 0 doesn't free an existing block; it is returned as it was, still 8 bytes long.
  EXPECT_EQ(KW_REALLOC(p, 0), p);
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes);
  EXPECT_EQ(MemoryManager::GetSize(p), 8u);

  // The block may move, so from here on only `q` may be used.
  auto* q = static_cast<char*>(KW_REALLOC(p, 64));
  EXPECT_STREQ(q, "abcdefg");
  for (int i = 8; i < 64; ++i) ASSERT_EQ(q[i], 0) << i;
  // The counter rises by the growth alone: 64 - 8 = 56.
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes + 56);

  // Growing nothing makes a zero-filled block of the size asked for.
  auto* fresh = static_cast<char*>(KW_REALLOC(nullptr, 12));
  for (int i = 0; i < 12; ++i) ASSERT_EQ(fresh[i], 0) << i;
  EXPECT_EQ(MemoryManager::GetSize(fresh), 12u);
  MemoryManager::Free(fresh);

  void* slot = q;
  // Writes the new address into `slot`, so `q` may be stale afterwards.
  MemoryManager::ReallocPtr(&slot, 128, __FILE__, __LINE__);
  EXPECT_EQ(MemoryManager::GetSize(slot), 128u);
  MemoryManager::Free(slot);
  // The saved count already included the first 8 bytes, so freeing the block ends 8 below it.
  EXPECT_EQ(MemoryManager::BytesInUse(), bytes - 8);
}

TEST(MemoryManagerDeathTest, GrowingAForeignBlockHalts) {
  // The pointer passed is 16 bytes in, so the header that gets read lies inside the buffer and
  // holds no marks.
  alignas(16) static char buffer[64] = {};
  EXPECT_DEATH(MemoryManager::Realloc(buffer + 16, 256, __FILE__, __LINE__), "not allocated by the memory manager");
}

// A block whose size and header pass 32 bits is out of memory: the process
// ends with -1 after saying how much was asked for.
TEST(MemoryManagerDeathTest, ARequestPast32BitsIsOutOfMemory) {
  Memory_SetHeadless(true);
  // 0xFFFFFFF8 plus the 16-byte header is 0x100000008, one bit too many for 32 bits. An exit
  // status of -1 is seen as 255, and a call that returned would exit with 0 and fail the test.
  EXPECT_EXIT(
      {
        void* p = MemoryManager::Alloc(0xFFFFFFF8u, __FILE__, __LINE__, false);
        std::fprintf(stderr, "returned %p\n", p);
        std::exit(0);
      },
      ::testing::ExitedWithCode(255), "");
  Memory_SetHeadless(false);
}

// The general-purpose allocator ends the same way, and says how much it was
// asked for (the message goes to standard output; the child sends that to
// standard error for the death test to read).
TEST(MemoryManagerDeathTest, OperatorNewOutOfMemoryNamesTheSize) {
  if (KW_SANITIZED_ALLOCATOR) GTEST_SKIP() << "the sanitizer's allocator reports exhaustion itself";
  Memory_SetHeadless(true);
  // The output is redirected inside the child, so the parent's own is untouched. A size of 1 << 62
  // is 4611686018427387904, far beyond what a 64-bit process can get.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        void* p = ::operator new (std::size_t{1} << 62);
        std::fprintf(stderr, "returned %p\n", p);
        std::exit(0);
      },
      ::testing::ExitedWithCode(255), "Out of Memory allocating 4611686018427387904 bytes\n");
  Memory_SetHeadless(false);
}

TEST(MemoryManager, StaticDataIsNotABlockAndTheUsageShowsTheCountTwice) {
  static const char kText[64] = "static data, never handed out";
  // 16 bytes into the array, so the supposed header is the text itself.
  EXPECT_FALSE(MemoryManager::IsValid(kText + 16));
  CaptureConsole console;
  // `console` lives on the stack, so the global pointer has to be put back before the test
  // returns.
  tagIConsole* const saved = g_Console.debug;
  g_Console.debug = &console;
  MemoryManager::DumpUsage();
  g_Console.debug = saved;
  char expected[80];
  std::snprintf(expected, sizeof expected, "Total memory used = %u(0x%08x) bytes\n", MemoryManager::BytesInUse(),
                MemoryManager::BytesInUse());
  EXPECT_EQ(console.text, expected);
}
