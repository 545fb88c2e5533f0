/*
 * Returns the MySQL layer's error object itself, by reference, without copying it.
 */
#include "internal/interfaces/transactions.hpp"
#include "internal/platform/mysql/errors.hpp"

namespace blog {

const platform::Error& ErrCommitUnknown() { return platform::mysql::ErrCommitUnknown(); }

}  // namespace blog
