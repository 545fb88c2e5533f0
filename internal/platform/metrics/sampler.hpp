#pragma once

#include <cstdint>
#include <memory>

namespace platform::metrics {

// One reading of the process and the host.
struct Sample {
  double processCpu = 0;         // percent of one core
  std::uint64_t processRam = 0;  // resident bytes
  std::uint64_t processConns = 0;
  double hostCpu = 0;         // percent of all cores
  std::uint64_t hostRam = 0;  // bytes in use
  std::uint64_t hostTotalRam = 0;
  double loadAvg = 0;  // one minute
  std::uint64_t hostConns = 0;
};

// Reads /proc now and then every `periodMs` in the background until destroyed.
class Sampler {
 public:
  explicit Sampler(unsigned periodMs = 3000);
  ~Sampler();

  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  Sample Latest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::metrics
