#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "internal/helpers/visibility/visibility.hpp"
#include "internal/interfaces/article_schedule.hpp"
#include "internal/interfaces/cache.hpp"
#include "internal/interfaces/cache_generation.hpp"

namespace blog::cache {

// With scheduled publishing: when the time of a scheduled article comes, the pages that must now
// show it are cached without it, here and on every other instance. So every `period`, from a
// thread of its own, it looks for an active article whose time came since the last look, and
// for one bumps the shared generation (the other instances empty their caches at their next
// read of it, within CACHE_SYNC_MS) and empties this instance's cache. A look that fails (the
// database is away) is made again at the next one, from the same point.
class PublicationWatch {
 public:
  PublicationWatch(std::shared_ptr<IArticleScheduleRepository> schedule,
                   std::shared_ptr<ICacheGeneration> generation, std::shared_ptr<ICache> cache,
                   visibility::Visibility visibility, std::chrono::milliseconds period);
  ~PublicationWatch();
  PublicationWatch(const PublicationWatch&) = delete;
  PublicationWatch& operator=(const PublicationWatch&) = delete;

  // One look (the thread makes one every period).
  void Look();

 private:
  const std::shared_ptr<IArticleScheduleRepository> schedule_;
  const std::shared_ptr<ICacheGeneration> generation_;
  const std::shared_ptr<ICache> cache_;
  const visibility::Visibility visibility_;
  const std::chrono::milliseconds period_;
  std::string lookedAt_;  // the time of the last look that worked
  std::mutex lookMu_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace blog::cache
