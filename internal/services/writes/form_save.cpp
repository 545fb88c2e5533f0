/*
 * Sorts a failed save's error: a duplicate URL key or a COMMIT of unknown outcome becomes a
 * message beside the URL field, any other error is passed on.
 */
#include "internal/services/writes/form_save.hpp"

#include <string>

#include "internal/interfaces/repositories.hpp"
#include "internal/interfaces/transactions.hpp"

namespace blog::writes {

platform::Result<Messages> FailedSave(const platform::Error& err, const URLField& url) {
  if (IsDuplicateKey(err, url.uniqueKey))
    return Messages{{std::string(url.field), std::string(url.taken)}};
  if (err.Is(ErrCommitUnknown()))
    return Messages{{std::string(url.field), std::string(kMayHaveBeenWritten)}};
  return platform::Fail(err);
}

}  // namespace blog::writes
