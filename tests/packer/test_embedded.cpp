// The demo package linked into this test executable as read-only data, the
// way the runner carries its game.
#include "package_test_util.h"

extern "C" const uint8_t velmorant_demo_package[];
extern "C" const uint8_t velmorant_demo_package_end[];

using namespace package;
using namespace pkgtest;

namespace {

std::span<const uint8_t> Embedded() {
  return {velmorant_demo_package, size_t(velmorant_demo_package_end - velmorant_demo_package)};
}

TEST(EmbeddedPackage, PatchingPagesTouchesOnlyTheCopySoARestartReadsCleanData) {
  ScopedCapture capture;
  LoadResult first = LoadPackage(Embedded());
  ASSERT_TRUE(first.ok()) << first.error.chunk << ": " << first.error.fault;
  const std::vector<int32_t> textureIds = {42};
  first.package->PatchTexturePages(textureIds);
  for (const TexturePageEntry& e : first.package->game().texturePages) EXPECT_EQ(e.page, 42);

  // The copy holds the runtime id where the page index was.
  LoadResult reread = LoadPackage(first.package->bytes());
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(reread.package->game().texturePages[0].page, 42);

  // The linked-in bytes still hold page 0: a restart starts from clean data.
  LoadResult restart = LoadPackage(Embedded());
  ASSERT_TRUE(restart.ok());
  for (const TexturePageEntry& e : restart.package->game().texturePages) EXPECT_EQ(e.page, 0);
  EXPECT_EQ(capture.text().find("what!!!!"), std::string::npos);
}

TEST(EmbeddedPackage, AnEntryNamingAMissingPageKeepsItsValue) {
  ScopedCapture capture;
  LoadResult r = LoadPackage(Embedded());
  ASSERT_TRUE(r.ok());
  const size_t entries = r.package->game().texturePages.size();
  r.package->PatchTexturePages({});
  for (const TexturePageEntry& e : r.package->game().texturePages) EXPECT_EQ(e.page, 0);
  size_t whats = 0;
  for (size_t at = capture.text().find("what!!!!\n"); at != std::string::npos;
       at = capture.text().find("what!!!!\n", at + 1))
    ++whats;
  EXPECT_EQ(whats, entries);
}

}  // namespace
