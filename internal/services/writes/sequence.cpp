#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

platform::Error Commit(const IServiceProvider& sp, const platform::Context& ctx,
                       const std::function<platform::Error(const platform::Context& tx)>& steps) {
  auto all = [&](const platform::Context& tx) -> platform::Error {
    if (platform::Error err = steps(tx)) return err;
    // Other instances sharing the database learn of the write from this counter.
    return sp.GetCacheGeneration().Bump(tx);
  };
  if (platform::Error err = sp.GetTransactions().InTransaction(ctx, all)) return err;
  sp.GetCacheService().FlushAll();
  return {};
}

}  // namespace blog::writes
