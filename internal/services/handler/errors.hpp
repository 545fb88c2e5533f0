#pragma once

#include "internal/platform/error/error.hpp"
#include "internal/platform/mysql/errors.hpp"

namespace blog::handler {

// The not-found error that the error handler turns into the not-found page.
inline platform::Error NotFound() { return platform::Error::Status(404, "Not Found"); }

// A single read that found no row returns the database client's one shared no-rows error;
// an error that merely has the same text is an ordinary error.
inline bool IsNoRows(const platform::Error& err) { return err.Is(platform::mysql::ErrNoRows()); }

}  // namespace blog::handler
