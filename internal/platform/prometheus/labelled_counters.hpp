#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace platform::prometheus {

// Counters told apart by N label values (a route pattern, a method, a status class...).
// Counting is safe from any thread; the label values must come from a bounded set.
template <std::size_t N>
class LabelledCounters {
 public:
  using Values = std::array<std::string, N>;

  void Add(const std::array<std::string_view, N>& values, std::uint64_t n = 1) {
    Values key;
    for (std::size_t i = 0; i < N; ++i) key[i] = values[i];
    std::lock_guard lock(mutex_);
    counts_[std::move(key)] += n;
  }

  // Calls `visit` with each series, in label order, under the lock.
  void ForEach(const std::function<void(const Values&, std::uint64_t)>& visit) const {
    std::lock_guard lock(mutex_);
    for (const auto& [values, count] : counts_) visit(values, count);
  }

 private:
  mutable std::mutex mutex_;
  std::map<Values, std::uint64_t> counts_;
};

}  // namespace platform::prometheus
