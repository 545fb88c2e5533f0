#pragma once

#include <cstdint>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The counter that tells every instance sharing the database that an admin write happened.
class ICacheGeneration {
 public:
  virtual ~ICacheGeneration() = default;
  // Inside the write's transaction.
  virtual platform::Error Bump(const platform::Context& ctx) = 0;
  virtual platform::Result<std::uint64_t> Read(const platform::Context& ctx) = 0;
};

}  // namespace blog
