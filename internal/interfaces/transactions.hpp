#pragma once

#include <functional>

#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The error of a transaction whose COMMIT was sent but whose answer was lost with the
// connection: its writes may or may not be stored. Recognised with Is().
const platform::Error& ErrCommitUnknown();

// Runs several repository operations as one: the operations that `body` runs with the context
// it is given join one database transaction. It commits when `body` returns no error and none
// of those operations failed; otherwise it is rolled back and the error returned, or
// ErrCommitUnknown() when the connection broke during COMMIT.
class ITransactions {
 public:
  virtual ~ITransactions() = default;
  virtual platform::Error InTransaction(
      const platform::Context& ctx,
      const std::function<platform::Error(const platform::Context&)>& body) = 0;
};

}  // namespace blog
