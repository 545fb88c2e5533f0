#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

platform::Error Commit(const IServiceProvider& sp, const platform::Context& ctx,
                       const std::function<platform::Error(const platform::Context& tx)>& steps) {
  if (platform::Error err = sp.GetTransactions().InTransaction(ctx, steps)) return err;
  sp.GetCacheService().FlushAll();
  return {};
}

}  // namespace blog::writes
