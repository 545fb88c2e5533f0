/*
 * Turns a Sample into compact JSON text through nlohmann::json.
 */
#include "internal/platform/metrics/json.hpp"

#include <nlohmann/json.hpp>

namespace platform::metrics {

std::string SampleJson(const Sample& s) {
  // Lists made up only of pairs that begin with a string become objects, not arrays.
  nlohmann::json body = {
      {"pid", {{"cpu", s.processCpu}, {"ram", s.processRam}, {"conns", s.processConns}}},
      {"os",
       {{"cpu", s.hostCpu},
        {"ram", s.hostRam},
        {"total_ram", s.hostTotalRam},
        {"load_avg", s.loadAvg},
        {"conns", s.hostConns}}},
  };
  return body.dump();
}

}  // namespace platform::metrics
