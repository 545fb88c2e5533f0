/*
 * Forwards the blog's duplicate-key check to the MySQL layer's own test.
 */
#include "internal/interfaces/repositories.hpp"
#include "internal/platform/mysql/errors.hpp"

namespace blog {

bool IsDuplicateKey(const Error& err, std::string_view key) {
  return platform::mysql::IsDuplicateKey(err, key);
}

}  // namespace blog
