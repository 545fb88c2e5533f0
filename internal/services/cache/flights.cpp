#include "internal/services/cache/flights.hpp"

#include <exception>
#include <utility>

namespace blog::cache {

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
      return outcome.get();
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
