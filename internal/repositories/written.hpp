#pragma once

#include <cstdint>

#include "internal/platform/error/error.hpp"

namespace blog::repositories {

// The error of a write whose assigned id nobody needs.
inline platform::Error Written(const platform::Result<std::int64_t>& r) {
  return r ? platform::Error{} : r.error();
}

}  // namespace blog::repositories
