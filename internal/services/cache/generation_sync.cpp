/*
 * The constructor takes the first reading on the caller's thread, then starts a thread that polls
 * until the destructor stops it.
 */
#include "internal/services/cache/generation_sync.hpp"

namespace blog::cache {

GenerationSync::GenerationSync(std::shared_ptr<ICacheGeneration> generation,
                               std::shared_ptr<ICache> cache, std::chrono::milliseconds period)
    : generation_(std::move(generation)), cache_(std::move(cache)), period_(period) {
  Poll();  // the starting point, before any page is cached
  thread_ = std::thread([this] {
    std::unique_lock lock(mu_);
    while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
      // Unlocked during the read, so that the destructor can set stopping_ meanwhile; its join
      // still waits for that poll to end.
      lock.unlock();
      Poll();
      lock.lock();
    }
  });
}

GenerationSync::~GenerationSync() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void GenerationSync::Poll() {
  auto now = generation_->Read(platform::Context{});
  if (!now) return;
  // The first reading only fills seen_: 7 flushes nothing, 7 again nothing, then 8 flushes once.
  if (seen_ && *seen_ != *now) cache_->FlushAll();
  seen_ = *now;
}

}  // namespace blog::cache
