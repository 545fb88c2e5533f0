#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include "internal/interfaces/search.hpp"
#include "internal/platform/search_index/index.hpp"

namespace blog::search {

// This instance's own index of the searchable articles, in a directory of its own:
//   <directory>/current    the name of the live index's folder
//   <directory>/index-<n>  an index
// An index that is missing, unreadable, of another layout or of another database (or one
// ahead of the database's change log, as after a restore) is rebuilt from the database into
// a new folder, which replaces the live one only once complete. Until the first index is
// live, Current() is empty.
class IndexStore {
 public:
  IndexStore(std::string directory, std::shared_ptr<ISearchRepository> repository);

  std::shared_ptr<const platform::search_index::Index> Current() const;

  // Opens the live index, or rebuilds it (one process-log line), then catches up: with the
  // change log, and with articles written behind the log's back (added, gone, hidden).
  void Prepare(const platform::Context& ctx, std::stop_token stop);
  // Applies the change log after the last change applied. The first failure after a success
  // writes one process-log line; the index keeps serving what it has.
  platform::Error CatchUp(const platform::Context& ctx);

 private:
  platform::Error Rebuild(const platform::Context& ctx, std::stop_token stop,
                          const std::string& databaseName, std::int64_t& indexed);
  platform::Error ApplyChanges(const platform::Context& ctx);
  platform::Error Reconcile(const platform::Context& ctx);
  void Install(std::shared_ptr<platform::search_index::Index> index, std::uint64_t applied);

  const std::string directory_;
  const std::shared_ptr<ISearchRepository> repository_;
  mutable std::mutex mu_;  // current_
  std::shared_ptr<platform::search_index::Index> current_;
  std::mutex catchUpMu_;  // what follows, and one catch-up at a time
  std::uint64_t applied_ = 0;
  bool failing_ = false;
};

}  // namespace blog::search
