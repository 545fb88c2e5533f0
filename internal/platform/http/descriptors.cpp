/*
 * Raises the soft descriptor limit where it can, then splits the resulting number between
 * connections and a reserve.
 */
#include "internal/platform/http/descriptors.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <limits>

namespace platform::http {

namespace {

std::size_t OpenLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit lifted = limit;
    lifted.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &lifted) == 0) limit = lifted;
  }
  if (limit.rlim_cur == RLIM_INFINITY) return std::numeric_limits<std::size_t>::max() / 2;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

DescriptorBudget LiftDescriptorLimit(std::size_t most) {
  std::size_t open = OpenLimit();
  DescriptorBudget budget;
  // With 1024 open, 128 are reserved and at most 896 serve connections; with 100, the reserve is
  // 50, so small limits still leave half.
  budget.reserve = std::max(open / 8, std::min<std::size_t>(128, open / 2));
  budget.connections = std::min(most, open - budget.reserve);
  return budget;
}

}  // namespace platform::http
