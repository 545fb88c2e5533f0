#pragma once

#include "internal/interfaces/repositories.hpp"
#include "internal/platform/error/error.hpp"

namespace blog::handler {

// The not-found error that the error handler turns into the not-found page.
inline platform::Error NotFound() { return platform::Error::Status(404, "Not Found"); }

// Where a missing record means a missing page: the repositories' one shared no-rows error
// becomes the not-found error; any other error, even one with the same text, stays as it is.
inline platform::Error NotFoundIfNoRows(const platform::Error& err) {
  return err.Is(ErrNoRows()) ? NotFound() : err;
}

}  // namespace blog::handler
