/*
 * Answers the liveness and readiness probes from process-wide state. Readiness looks at the
 * draining flag first, then has a separate thread read from the database and waits a limited time
 * for it. Both handlers write the reply themselves and return an empty error, whatever the
 * outcome.
 */
#include "internal/server/health.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace blog::server {

namespace {

namespace http = platform::http;

constexpr auto kReadyLimit = std::chrono::seconds(1);
// A database that hangs must not pile up threads behind a probe that keeps asking.
constexpr int kMostChecksInFlight = 8;

std::atomic<bool> draining{false};
std::atomic<int> checksInFlight{0};

void Answer(http::Context& ctx, int status, std::string_view text) {
  ctx.Res().SetStatus(status);
  ctx.Res().SetHeader("Content-Type", http::kTextPlain);
  ctx.Res().SetHeader("Cache-Control", "no-store");
  ctx.Res().SetBody(std::string(text) + "\n");
}

// The outcome of one check, shared with the thread that runs it, which may outlive the wait.
struct Check {
  std::mutex mu;
  std::condition_variable done;
  bool finished = false;
  bool ok = false;
};

bool DatabaseAnswers(const std::shared_ptr<const IServiceProvider>& sp) {
  // fetch_add gives the count before this call: with 8 checks running the ninth sees 8, takes back
  // its own increment and reports failure.
  if (checksInFlight.fetch_add(1) >= kMostChecksInFlight) {
    --checksInFlight;
    return false;
  }
  auto check = std::make_shared<Check>();
  // Detached, because joining a hung read would hold up the probe. The copies of sp and check keep
  // both alive after the waiter has left, and the slot is freed only once the read returns.
  std::thread([sp, check] {
    const bool ok = sp->GetCacheGeneration().Read(platform::Context{}).has_value();
    {
      std::lock_guard lock(check->mu);
      check->finished = true;
      check->ok = ok;
    }
    check->done.notify_one();
    --checksInFlight;
  }).detach();
  std::unique_lock lock(check->mu);
  // The predicate covers a result that came before the wait began, as well as spurious wake-ups.
  // On a timeout ok is not consulted.
  return check->done.wait_for(lock, kReadyLimit, [&] { return check->finished; }) && check->ok;
}

}  // namespace

http::Handler Liveness() {
  return [](http::Context& ctx) {
    Answer(ctx, 200, "ok");
    return platform::Error{};
  };
}

http::Handler Readiness(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& ctx) {
    // While draining, no check is started at all.
    const bool ready = !draining.load() && DatabaseAnswers(sp);
    Answer(ctx, ready ? 200 : 503, ready ? "ready" : "not ready");
    return platform::Error{};
  };
}

void BeginDrain() { draining.store(true); }

}  // namespace blog::server
