#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "internal/interfaces/cache.hpp"
#include "internal/interfaces/cache_generation.hpp"

namespace blog::cache {

// Keeps one instance's page-data cache true to writes made through other instances: reads the
// shared generation now and then every `period` from a thread of its own, and empties the
// cache when it changed. A read that fails (the database is away) leaves the cache as it is;
// the next read that works compares with the last one seen.
class GenerationSync {
 public:
  // `generation` should run over a connection of its own, so that a busy pool does not delay it.
  GenerationSync(std::shared_ptr<ICacheGeneration> generation, std::shared_ptr<ICache> cache,
                 std::chrono::milliseconds period);
  ~GenerationSync();
  GenerationSync(const GenerationSync&) = delete;
  GenerationSync& operator=(const GenerationSync&) = delete;

  // One read and, when the generation moved, one flush (the thread calls it every period).
  void Poll();

 private:
  const std::shared_ptr<ICacheGeneration> generation_;
  const std::shared_ptr<ICache> cache_;
  const std::chrono::milliseconds period_;
  std::optional<std::uint64_t> seen_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace blog::cache
