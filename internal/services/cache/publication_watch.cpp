/*
 * Looks for due publications from a background thread, with two locks: mu_ guards the stop flag
 * and the wait, lookMu_ guards the point the next look starts from, which moves on only when every
 * step worked.
 */
#include "internal/services/cache/publication_watch.hpp"

namespace blog::cache {

PublicationWatch::PublicationWatch(std::shared_ptr<IArticleScheduleRepository> schedule,
                                   std::shared_ptr<ICacheGeneration> generation,
                                   std::shared_ptr<ICache> cache, visibility::Visibility visibility,
                                   std::chrono::milliseconds period)
    : schedule_(std::move(schedule)),
      generation_(std::move(generation)),
      cache_(std::move(cache)),
      visibility_(std::move(visibility)),
      period_(period),
      lookedAt_(visibility_.Now()) {
  thread_ = std::thread([this] {
    std::unique_lock lock(mu_);
    // False means the period ran out, so look; true means stopping_ is set, so the thread ends.
    while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
      lock.unlock();
      Look();
      lock.lock();
    }
  });
}

PublicationWatch::~PublicationWatch() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PublicationWatch::Look() {
  std::lock_guard lock(lookMu_);
  // Read before the query, so an article whose time comes while it runs is still later than
  // lookedAt_ and is found next time.
  const std::string now = visibility_.Now();
  auto due = schedule_->NextPublication(platform::Context{}, lookedAt_);
  if (!due) return;
  if (*due && **due <= now) {
    if (generation_->Bump(platform::Context{})) return;
    cache_->FlushAll();
  }
  lookedAt_ = now;
}

}  // namespace blog::cache
