#pragma once

#include <cstdint>
#include <mutex>
#include <set>

#include "internal/helpers/visibility/visibility.hpp"
#include "internal/interfaces/repositories.hpp"
#include "internal/services/fediverse/addresses.hpp"
#include "internal/services/fediverse/documents.hpp"
#include "internal/services/fediverse/store.hpp"

namespace blog::fediverse {

// Tells the followers what became of articles: Create for one that became active, Update for an
// active one whose object changed, Delete (a Tombstone) for one deleted or no longer active,
// measured against what they were last told (ap_published). Telling twice of the same state
// sends nothing, so an article may be marked as often as it is written.
class Publisher {
 public:
  // An article whose publication `visibility` still holds back counts as inactive, and is
  // looked at again each round until its time has come.
  Publisher(const Addresses& at, Store& store, IArticleRepository& articles, ITagRepository& tags,
            visibility::Visibility visibility = {})
      : at_(at),
        store_(store),
        articles_(articles),
        tags_(tags),
        visibility_(std::move(visibility)) {}

  // Notes an article to look at in the next round.
  void Mark(std::int64_t articleID);
  // Every article, active or told of: at start-up, for what happened while no server ran.
  platform::Error MarkAll();
  // Looks at the marked articles and queues what their followers are to be told.
  void Round();

 private:
  platform::Error Reconcile(std::int64_t articleID);
  platform::Error Send(const Json& activity);

  const Addresses& at_;
  Store& store_;
  IArticleRepository& articles_;
  ITagRepository& tags_;
  const visibility::Visibility visibility_;
  std::mutex mu_;
  std::set<std::int64_t> marked_;
};

}  // namespace blog::fediverse
