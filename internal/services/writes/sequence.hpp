#pragma once

#include <functional>
#include <vector>

#include "internal/services/writes/services.hpp"

namespace blog::writes {

// The frame of every admin write sequence: `steps` run in one database transaction; once it
// has committed, and only then, the page-data cache is emptied of what the change can show on
// (ICache::Empty). A failure at any step leaves the database as it was and the cache unflushed.
// A COMMIT whose outcome is unknown (ErrCommitUnknown) empties the cache as a commit does, and
// is returned.
// Steps that every write must take inside the transaction belong at the end of this frame: the
// journal gets a row for each of `changes` by `actor` there, once the steps have succeeded. The
// steps may fill `changes` themselves, when an id is known only once a row is written.
platform::Error Commit(
    const CommitServices& services, const platform::Context& ctx, const Actor& actor,
    const std::vector<AuditChange>& changes,
    const std::function<platform::Result<Reach>(const platform::Context& tx)>& steps);

// A change that can show anywhere.
platform::Error Commit(const CommitServices& services, const platform::Context& ctx,
                       const Actor& actor, const std::vector<AuditChange>& changes,
                       const std::function<platform::Error(const platform::Context& tx)>& steps);

}  // namespace blog::writes
