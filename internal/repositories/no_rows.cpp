/*
 * Gives callers in blog the pool's own no-rows error, by reference.
 */
#include "internal/interfaces/repositories.hpp"
#include "internal/platform/mysql/errors.hpp"

namespace blog {

const Error& ErrNoRows() { return platform::mysql::ErrNoRows(); }

}  // namespace blog
