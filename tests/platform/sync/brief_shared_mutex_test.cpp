#include "internal/platform/sync/brief_shared_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace {

// Writers keep two counters equal under the lock; readers must never see them apart, and no
// writer's increment may be lost.
TEST(BriefSharedMutex, ExcludesWritersFromEachOtherAndFromReaders) {
  platform::sync::BriefSharedMutex mutex;
  long first = 0, second = 0;
  std::atomic<int> torn{0};
  constexpr int kWriters = 4, kReaders = 4, kRounds = 20'000;
  std::vector<std::jthread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::unique_lock lock(mutex);
        ++first;
        ++second;
      }
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::shared_lock lock(mutex);
        if (first != second) torn.fetch_add(1);
      }
    });
  }
  threads.clear();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(first, long{kWriters} * kRounds);
  EXPECT_EQ(second, first);
}

}  // namespace
