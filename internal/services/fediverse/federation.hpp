#pragma once

#include <atomic>
#include <memory>
#include <optional>

#include "internal/interfaces/article_listener.hpp"
#include "internal/interfaces/article_replies.hpp"
#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"
#include "internal/platform/prometheus/exposition.hpp"
#include "internal/services/fediverse/addresses.hpp"
#include "internal/services/fediverse/delivery.hpp"
#include "internal/services/fediverse/inbox.hpp"
#include "internal/services/fediverse/publisher.hpp"
#include "internal/services/fediverse/remote_keys.hpp"
#include "internal/services/fediverse/signer.hpp"
#include "internal/services/fediverse/store.hpp"

namespace blog::fediverse {

// The blog as an actor of the fediverse (ACTIVITYPUB=on): its documents, its inbox, the
// publishing of its articles and the replies it was sent.
class Federation final : public IArticleListener, public IArticleReplies {
 public:
  // Null with ACTIVITYPUB off. Opens a pool of its own, reads or creates the key pair and starts
  // the delivery worker; `sp` must outlive it.
  static platform::Result<std::shared_ptr<Federation>> Start(const IServiceProvider& sp);
  ~Federation() override;

  void ArticleChanged(std::int64_t id) override;
  platform::Result<ArticleReplies> RepliesOf(const platform::Context& ctx,
                                             std::int64_t articleID) override;

  // The routes of the fediverse, and content negotiation over the article page `page`.
  void Register(platform::http::App& app, const platform::http::Handler& page);
  // The administration page of the comments, under `admin` (behind its login).
  void RegisterAdmin(platform::http::Group& admin);
  // blog_fediverse_deliveries_total{outcome=...} and the pending gauge.
  void WriteMetrics(platform::prometheus::Exposition& out) const;

  struct Key {
    std::string publicPem;
    std::string privatePem;
  };
  Federation(const IServiceProvider& sp, std::shared_ptr<platform::mysql::Pool> pool, Key key);

 private:
  platform::Error Inbox(platform::http::Context& c);
  void CommentsChanged();

  const IServiceProvider& sp_;
  // Inbox requests being verified and taken: each may wait up to 10 s for another server's
  // key, holding its thread meanwhile, so beyond kInboxesAtOnce they are answered 503.
  std::atomic<int> inboxesInFlight_{0};
  // Likes and announces change the counts on a page: the cache is emptied for them once per
  // poll of the worker at most, so that a flood of them does not keep the pages uncached.
  std::atomic<bool> reactionsChanged_{false};
  const Addresses at_;
  Store store_;
  const Key key_;
  const platform::http_client::Limits limits_;
  RemoteKeys keys_;
  Signer signer_;
  Publisher publisher_;
  fediverse::Inbox inbox_;
  std::optional<DeliveryWorker> worker_;  // last: its thread uses everything above
};

}  // namespace blog::fediverse
