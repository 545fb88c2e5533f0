#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "internal/helpers/visibility/visibility.hpp"
#include "internal/interfaces/repositories.hpp"
#include "internal/services/fediverse/addresses.hpp"
#include "internal/services/fediverse/fetch.hpp"
#include "internal/services/fediverse/store.hpp"

namespace blog::fediverse {

// What the inbox does with an activity whose signature has been verified as `actor`'s.
class Inbox {
 public:
  // The most bytes of HTML a reply may have; a longer one is not taken.
  static constexpr std::size_t kLongestReply = 64 * 1024;
  struct Effects {
    std::function<void()> queued;            // an activity was queued for delivery
    std::function<void()> commentsChanged;   // published comments may show differently
    std::function<void()> reactionsChanged;  // the counts of likes and announces changed
  };
  // Replies are taken only to articles that `visibility` shows readers.
  Inbox(const Addresses& at, Store& store, IArticleRepository& articles, FetchDocument fetch,
        Effects effects, visibility::Visibility visibility = {})
      : at_(at),
        store_(store),
        articles_(articles),
        fetch_(std::move(fetch)),
        effects_(std::move(effects)),
        visibility_(std::move(visibility)) {}

  // An error only for a failure of the blog's own (the database); what it does not take is
  // ignored.
  platform::Error Take(const Json& activity, std::string_view actor);

 private:
  platform::Error Follow(const Json& activity, std::string_view actor);
  platform::Error Undo(const Json& activity, std::string_view actor);
  platform::Error Delete(const Json& activity, std::string_view actor);
  platform::Error SaveNote(const Json& note, std::string_view actor, bool onlyExisting);
  platform::Error React(const Json& activity, std::string_view actor, std::string_view kind);
  // The article an address of ours names: an article page, or nullopt.
  platform::Result<std::optional<std::int64_t>> ArticleAt(std::string_view url);

  const Addresses& at_;
  Store& store_;
  IArticleRepository& articles_;
  FetchDocument fetch_;
  Effects effects_;
  const visibility::Visibility visibility_;
};

}  // namespace blog::fediverse
