#pragma once

#include <cstddef>
#include <cstdint>

namespace blog {

struct CacheStats {
  std::uint64_t hits = 0;
  std::uint64_t misses = 0;
  std::size_t entries = 0;
  std::size_t bytes = 0;      // as the cache counts them
  std::size_t madeBytes = 0;  // the part of `bytes` rendered from page data
};

struct PoolStats {
  std::size_t open = 0;
  std::size_t idle = 0;
  std::uint64_t succeeded = 0;  // statements
  std::uint64_t failed = 0;
};

struct MailStats {
  std::uint64_t sent = 0;
  std::uint64_t failed = 0;
  std::uint64_t coalesced = 0;
  std::uint64_t dropped = 0;
};

// The figures the services keep for an operator (the metrics listener reads them).
class IStats {
 public:
  virtual ~IStats() = default;
  virtual CacheStats Cache() const = 0;
  virtual PoolStats Pool() const = 0;
  virtual MailStats FailureMails() const = 0;
};

}  // namespace blog
