#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "internal/services/cache/cache.hpp"

namespace {

constexpr int kKeys = 1000;

std::string Key(int i) { return "article" + std::to_string(i); }

// One cache for every benchmark and thread, filled once, as the server's cache is after warm-up.
blog::ICache& WarmCache() {
  static const std::shared_ptr<blog::ICache> cache = [] {
    auto c = blog::cache::Init();
    for (int i = 0; i < kKeys; ++i) {
      c->Set(Key(i), std::make_shared<const platform::Value>(platform::Value::Map{{"k", i}}));
    }
    return c;
  }();
  return *cache;
}

// Every thread reads the same page, as when the main page is what everyone asks for.
void BM_GetHitOneKey(benchmark::State& state) {
  blog::ICache& cache = WarmCache();
  const std::string key = Key(0);
  for (auto _ : state) benchmark::DoNotOptimize(cache.Get(key));
  state.SetItemsProcessed(state.iterations());
}

// Each thread walks its own slice of the keys: no shared entry, only the shared lock.
void BM_GetHitSpreadKeys(benchmark::State& state) {
  blog::ICache& cache = WarmCache();
  std::vector<std::string> keys;
  for (int i = state.thread_index(); i < kKeys; i += state.threads()) keys.push_back(Key(i));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.Get(keys[next]));
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(state.iterations());
}

// The two shared writes that a hit makes, apart: taking and leaving the read side of one lock,
// and copying one shared_ptr. They tell which of them stops a hit from scaling with threads.
void BM_SharedLockAlone(benchmark::State& state) {
  static std::shared_mutex mu;
  for (auto _ : state) {
    std::shared_lock lock(mu);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SharedPtrCopyAlone(benchmark::State& state) {
  static const auto page = std::make_shared<const platform::Value>(platform::Value::Map{});
  for (auto _ : state) {
    std::shared_ptr<const platform::Value> copy = page;
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations());
}

const int kAllCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

BENCHMARK(BM_GetHitOneKey)->Threads(1)->Threads(4)->Threads(kAllCores)->UseRealTime();
BENCHMARK(BM_GetHitSpreadKeys)->Threads(1)->Threads(4)->Threads(kAllCores)->UseRealTime();
BENCHMARK(BM_SharedLockAlone)->Threads(1)->Threads(4)->Threads(kAllCores)->UseRealTime();
BENCHMARK(BM_SharedPtrCopyAlone)->Threads(1)->Threads(4)->Threads(kAllCores)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
