#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "internal/platform/fiber/fiber.hpp"

namespace platform::sync {

// How a call meets the run of its key that is under way.
enum class Meet {
  kJoin,      // waits for that run and takes its outcome
  kTakeOver,  // runs anew; later calls of the key meet this run instead
  kAlone,     // runs anew, and no other call waits for it
};

// Overlapping calls of one key share a single run: the first runs, and those that come while
// it runs wait for it and take its outcome, a failure or an exception as well as a value.
// Nothing is kept once a run has ended: a later call runs again. A run bears the tag it was
// started with (what it works from); a call that finds a run of its key under way decides
// from that run's tag whether it may share it.
template <typename Tag, typename Outcome>
class SingleFlight {
 public:
  // `meet(const Tag& running)` says how this call meets the run under way; it is called under
  // the lock and must not call back into this object. `run()` makes the outcome.
  template <typename MeetFn, typename Run>
  Outcome Share(std::string_view key, Tag tag, const MeetFn& meet, const Run& run) {
    std::promise<Outcome> promise;
    std::shared_ptr<const Flight> flight;
    {
      std::unique_lock lock(mu_);
      const auto it = flights_.find(key);
      const Meet how =
          it == flights_.end() ? Meet::kTakeOver : meet(std::as_const(it->second->tag));
      if (how == Meet::kJoin) {
        std::shared_future<Outcome> outcome = it->second->outcome;
        lock.unlock();
        return Await(outcome);
      }
      flight = std::make_shared<const Flight>(Flight{std::move(tag), promise.get_future().share()});
      if (how == Meet::kTakeOver) {
        if (it == flights_.end()) {
          flights_.emplace(std::string(key), flight);
        } else {
          it->second = flight;
        }
      }
    }
    try {
      Outcome outcome = run();
      promise.set_value(outcome);
      Land(key, flight);
      return outcome;
    } catch (...) {
      // The waiting calls end as this one does, with the same exception.
      promise.set_exception(std::current_exception());
      Land(key, flight);
      throw;
    }
  }

 private:
  // How often a call on a fiber looks whether the run it waits for has ended. The run may be
  // on a fiber of the same thread, which a blocking wait would never let carry on.
  static constexpr auto kLookEvery = std::chrono::microseconds(100);

  struct Flight {
    Tag tag;
    std::shared_future<Outcome> outcome;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const {
      return std::hash<std::string_view>{}(key);
    }
  };

  static Outcome Await(const std::shared_future<Outcome>& outcome) {
    if (fiber::OnFiber()) {
      while (outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        fiber::Pause(kLookEvery);
      }
    }
    return outcome.get();
  }

  void Land(std::string_view key, const std::shared_ptr<const Flight>& flight) {
    std::lock_guard lock(mu_);
    const auto it = flights_.find(key);
    if (it != flights_.end() && it->second == flight) flights_.erase(it);
  }

  std::mutex mu_;
  std::unordered_map<std::string, std::shared_ptr<const Flight>, KeyHash, std::equal_to<>> flights_;
};

}  // namespace platform::sync
