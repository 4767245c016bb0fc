// The kept window size: asked of the server once, then again only after a
// server event or, while it settles, after a request of our own.
#include <gtest/gtest.h>

#include "platform/gfx/window_size_cache.h"

namespace {

using platform::gfx::WindowSizeCache;
using Clock = WindowSizeCache::Clock;

TEST(WindowSizeCache, KeptUntilAnEventOrARequestOfOurOwn) {
  WindowSizeCache cache;
  const Clock::time_point t0 = Clock::now();
  int w = 0, h = 0;
  EXPECT_FALSE(cache.Get(t0, &w, &h));  // nothing asked yet
  cache.Store(800, 600);
  ASSERT_TRUE(cache.Get(t0, &w, &h));
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 600);
  ASSERT_TRUE(cache.Get(t0 + std::chrono::hours(1), &w, &h));  // no event: kept however long

  cache.OnServerEvent();
  EXPECT_FALSE(cache.Get(t0, &w, &h));
  cache.Store(1024, 768);
  ASSERT_TRUE(cache.Get(t0, &w, &h));
  EXPECT_EQ(w, 1024);

  // Our own request: asked anew on every look until it has settled, even
  // after an answer, since the server may not have carried it out yet.
  cache.OnOwnRequest(t0);
  EXPECT_FALSE(cache.Get(t0, &w, &h));
  cache.Store(1024, 768);
  EXPECT_FALSE(cache.Get(t0 + WindowSizeCache::kSettleTime / 2, &w, &h));
  cache.Store(640, 480);
  ASSERT_TRUE(cache.Get(t0 + WindowSizeCache::kSettleTime, &w, &h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

TEST(WindowSizeCache, AnEmptyAnswerIsNotKept) {
  WindowSizeCache cache;
  int w = 0, h = 0;
  cache.Store(0, 0);
  EXPECT_FALSE(cache.Get(Clock::now(), &w, &h));
}

}  // namespace
