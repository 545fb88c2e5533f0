#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

platform::Error Commit(
    const CommitServices& services, const platform::Context& ctx, const Actor& actor,
    const std::vector<AuditChange>& changes,
    const std::function<platform::Result<Reach>(const platform::Context& tx)>& steps) {
  Reach reach = Reach::kEverywhere;
  auto all = [&](const platform::Context& tx) -> platform::Error {
    auto reached = steps(tx);
    if (!reached) return reached.error();
    for (const AuditChange& change : changes) {
      if (platform::Error err = services.audit.Record(tx, actor, change)) return err;
    }
    reach = ReachEmptied(services.env, *reached);
    // Other instances sharing the database learn of the write from this counter, and empty
    // their whole cache. A change that shows nowhere has nothing to tell them, and leaves the
    // one row that every other write takes alone.
    if (reach == Reach::kNowhere) return {};
    return services.generation.Bump(tx);
  };
  platform::Error err = services.transactions.InTransaction(ctx, all);
  // A COMMIT whose answer was lost may have stored the change: the cache is emptied as after
  // one that did, which costs at worst the rebuild of pages that had not changed.
  if (!err || err.Is(ErrCommitUnknown())) services.cache.Empty(reach);
  return err;
}

platform::Error Commit(const CommitServices& services, const platform::Context& ctx,
                       const Actor& actor, const std::vector<AuditChange>& changes,
                       const std::function<platform::Error(const platform::Context& tx)>& steps) {
  return Commit(services, ctx, actor, changes,
                [&](const platform::Context& tx) -> platform::Result<Reach> {
                  if (platform::Error err = steps(tx)) return platform::Fail(err);
                  return Reach::kEverywhere;
                });
}

}  // namespace blog::writes
