// What fibers add to a request: a handler that needs no wait (a page from the cache) costs one
// Start, with its switch onto a stack from the pool and back; each database round trip adds
// a wait, a switch out and one back in.

#include <benchmark/benchmark.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "internal/platform/fiber/fiber.hpp"

namespace {

namespace fiber = platform::fiber;

// Keeps the one wake-up a waiting fiber armed, for the benchmark loop to run as a loop
// would once the descriptor is ready.
class HeldWaker final : public fiber::Waker {
 public:
  bool MayPark() override { return true; }
  void Release() override {}
  void WhenReady(int, unsigned, std::optional<std::chrono::milliseconds>,
                 std::function<void(unsigned)> wake) override {
    wake_ = std::move(wake);
  }
  void After(std::chrono::microseconds, std::function<void()>) override {}

  // Runs the armed wake-up; false when none is armed.
  bool WakeOne() {
    if (!wake_) return false;
    std::exchange(wake_, nullptr)(fiber::kReadable);
    return true;
  }

 private:
  std::function<void(unsigned)> wake_;
};

fiber::Hooks Hooks(const std::shared_ptr<HeldWaker>& waker, int& ended) {
  return fiber::Hooks{
      .waker = waker,
      .around = [](const std::function<void()>& stretch) { stretch(); },
      .ended = [&ended](std::exception_ptr) { ++ended; },
  };
}

// A handler that ends without waiting.
void BM_StartAndEnd(benchmark::State& state) {
  auto waker = std::make_shared<HeldWaker>();
  int ended = 0;
  for (auto _ : state) {
    fiber::Start([] { benchmark::ClobberMemory(); }, Hooks(waker, ended));
  }
  if (ended != static_cast<int>(state.iterations())) state.SkipWithError("a fiber did not end");
}

// A handler with state.range(0) waits, each woken at once: per iteration one Start and that
// many switches out and back in.
void BM_StartWaitsAndEnd(benchmark::State& state) {
  auto waker = std::make_shared<HeldWaker>();
  const int waits = static_cast<int>(state.range(0));
  int ended = 0;
  for (auto _ : state) {
    fiber::Start(
        [waits] {
          for (int i = 0; i < waits; ++i)
            benchmark::DoNotOptimize(fiber::Wait(0, fiber::kReadable, std::nullopt));
        },
        Hooks(waker, ended));
    while (waker->WakeOne()) {
    }
  }
  if (ended != static_cast<int>(state.iterations())) state.SkipWithError("a fiber did not end");
}

BENCHMARK(BM_StartAndEnd);
BENCHMARK(BM_StartWaitsAndEnd)->Arg(1)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
