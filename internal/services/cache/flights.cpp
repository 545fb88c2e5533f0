#include "internal/services/cache/flights.hpp"

#include "internal/platform/fiber/fiber.hpp"

#include <chrono>
#include <exception>
#include <utility>

namespace blog::cache {

namespace {

// How often a miss on a fiber looks whether the build it waits for has ended. The build may
// run on a fiber of the same thread, which a blocking wait would never let carry on.
constexpr auto kLookEvery = std::chrono::microseconds(100);

const Flights::Outcome& Await(const std::shared_future<Flights::Outcome>& outcome) {
  if (platform::fiber::OnFiber()) {
    while (outcome.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      platform::fiber::Pause(kLookEvery);
    }
  }
  return outcome.get();
}

}  // namespace

Flights::Outcome Flights::Share(std::string_view key, std::uint64_t generation,
                                const std::function<Outcome()>& build) {
  std::promise<Outcome> promise;
  std::shared_ptr<const Flight> flight;
  {
    std::unique_lock lock(mu_);
    auto it = flights_.find(key);
    if (it != flights_.end() && it->second->generation == generation) {
      std::shared_future<Outcome> outcome = it->second->outcome;
      lock.unlock();
      return Await(outcome);
    }
    flight = std::make_shared<const Flight>(Flight{generation, promise.get_future().share()});
    if (it == flights_.end()) {
      flights_.emplace(std::string(key), flight);
    } else if (it->second->generation < generation) {
      // That build read the rows from before a flush; later misses wait for this one.
      it->second = flight;
    }
    // Otherwise this miss took its generation before a flush that a newer build has seen: it
    // builds alone and nobody waits for it.
  }
  return Lead(key, flight, promise, build);
}

Flights::Outcome Flights::Lead(std::string_view key, const std::shared_ptr<const Flight>& flight,
                               std::promise<Outcome>& promise,
                               const std::function<Outcome()>& build) {
  try {
    Outcome outcome = build();
    promise.set_value(outcome);
    Land(key, flight);
    return outcome;
  } catch (...) {
    // The waiting misses end as this one does, with the same exception.
    promise.set_exception(std::current_exception());
    Land(key, flight);
    throw;
  }
}

void Flights::Land(std::string_view key, const std::shared_ptr<const Flight>& flight) {
  std::lock_guard lock(mu_);
  auto it = flights_.find(key);
  if (it != flights_.end() && it->second == flight) flights_.erase(it);
}

}  // namespace blog::cache
