/*
 * Checks a cache that is bounded by the sizes given to Put, and that hands out shared values.
 */
#include "internal/platform/media/byte_cache.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::media {
namespace {

std::shared_ptr<const std::string> Bytes(std::size_t n) {
  return std::make_shared<const std::string>(n, 'x');
}

TEST(ByteCache, DropsTheLeastRecentlyUsedPastItsBound) {
  ByteCache<std::string> cache(100);
  cache.Put(1, Bytes(40), 40);
  cache.Put(2, Bytes(40), 40);
  ASSERT_NE(cache.Get(1), nullptr);  // 1 is now the most recent
  // Three entries of 40 make 120, over the bound of 100. Key 2 goes because the Get above
  // refreshed key 1, and 80 remain.
  cache.Put(3, Bytes(40), 40);
  EXPECT_EQ(cache.Get(2), nullptr);
  EXPECT_NE(cache.Get(1), nullptr);
  EXPECT_NE(cache.Get(3), nullptr);
  EXPECT_EQ(cache.Bytes(), 80u);
}

TEST(ByteCache, KeepsNothingLargerThanTheBoundAndReplacesByKey) {
  ByteCache<std::string> cache(100);
  cache.Put(1, Bytes(101), 101);
  EXPECT_EQ(cache.Get(1), nullptr);
  EXPECT_EQ(cache.Bytes(), 0u);
  cache.Put(1, Bytes(10), 10);
  // Replacing must first give back the old 10, or the total would be 30.
  cache.Put(1, Bytes(20), 20);
  EXPECT_EQ(cache.Get(1)->size(), 20u);
  EXPECT_EQ(cache.Bytes(), 20u);
  auto held = cache.Get(1);
  cache.Erase(1);
  EXPECT_EQ(cache.Get(1), nullptr);
  EXPECT_EQ(held->size(), 20u);  // a value handed out stays valid
}

}  // namespace
}  // namespace platform::media
