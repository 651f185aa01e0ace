#include "lib/lru_cache.hpp"

#include <gtest/gtest.h>

using tessaline::LruCache;

TEST(LruCache, EvictsLeastRecentlyUsedByCountAndBytes) {
  LruCache<int, std::string> cache(3, 10, [](const std::string& s) { return s.size(); });
  cache.put(1, "aaa");
  cache.put(2, "bbb");
  cache.put(3, "ccc");
  ASSERT_NE(cache.get(1), nullptr);  // 1 is now most recent
  cache.put(4, "d");                 // count limit: evicts 2
  EXPECT_EQ(cache.get(2), nullptr);
  EXPECT_EQ(cache.bytes_used(), 7u);
  cache.put(5, "eeeee");  // 12 bytes > 10: evicts 3, the oldest
  EXPECT_EQ(cache.get(3), nullptr);
  EXPECT_NE(cache.get(1), nullptr);
  EXPECT_LE(cache.bytes_used(), 10u);
  cache.put(6, std::string(11, 'x'));  // larger than the budget: not kept, nothing evicted
  EXPECT_EQ(cache.get(6), nullptr);
  EXPECT_NE(cache.get(5), nullptr);
  cache.put(1, "z");  // replacing updates the byte count
  EXPECT_EQ(cache.bytes_used(), 7u);
}
