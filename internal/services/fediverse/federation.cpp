/*
 * Joins the blog to the fediverse: Start prepares the key pair and the running object, and the two
 * Register methods put its endpoints on the server. On the way out, a changed article is marked at
 * the publisher and the delivery worker is nudged; the worker calls the publisher's Round under
 * its lock and then sends what is due. On the way in, Inbox checks size, load, signature and actor
 * in that order before inbox_ takes the activity and reports back through callbacks. Stored
 * comments and reactions reach the pages through RepliesOf, so a change to them has to go through
 * CommentsChanged, which empties the cache.
 */
#include "internal/services/fediverse/federation.hpp"

#include <charconv>
#include <ctime>
#include <map>

#include "internal/platform/form/urlencoded.hpp"
#include "internal/platform/httpsig/rsa.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/platform/text/ascii.hpp"
#include "internal/services/db/db.hpp"
#include "internal/services/fediverse/documents.hpp"
#include "internal/services/fediverse/sanitize.hpp"
#include "internal/services/fediverse/verify.hpp"
#include "internal/services/handler/admin/actor.hpp"
#include "internal/services/handler/reader_visibility.hpp"

namespace blog::fediverse {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

// 1 MiB, applied both to the declared length and to the body itself.
constexpr std::size_t kInboxBodyLimit = 1 << 20;
constexpr int kKeyBits = 2048;
constexpr int kInboxesAtOnce = 64;

void SendJson(http::Context& c, const Json& document, std::string_view type = kActivityJson) {
  c.Res().SetHeader("Content-Type", type);
  c.Res().SetBody(document.dump());
}

void Plain(http::Context& c, int status, std::string_view text) {
  c.Res().SetStatus(status);
  c.Res().SetHeader("Content-Type", http::kTextPlain);
  c.Res().SetBody(std::string(text));
}

// Whether the client asks for the ActivityStreams form rather than the page.
bool WantsActivityStreams(std::string_view accept) {
  // JSON-LD alone is not enough, as it can carry other vocabularies: it counts only together with
  // the ActivityStreams profile. Quality values are not weighed, so naming the type at all selects
  // the JSON form.
  const std::string lower = platform::text::LowerAscii(accept);
  return lower.find("application/activity+json") != std::string::npos ||
         (lower.find("application/ld+json") != std::string::npos &&
          lower.find("https://www.w3.org/ns/activitystreams") != std::string::npos);
}

// The first parameter of that name decides. The whole value must be a number that fits: "2x", an
// empty value and an overflow give nullopt, just like a missing key.
std::optional<std::int64_t> QueryInt(std::string_view query, std::string_view key) {
  for (const auto& [name, value] : platform::form::ParseUrlEncoded(query)) {
    if (name != key) continue;
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && end == value.data() + value.size()) return n;
    return std::nullopt;
  }
  return std::nullopt;
}

// A missing key and an empty value look the same to the caller.
std::string QueryText(std::string_view query, std::string_view key) {
  for (const auto& [name, value] : platform::form::ParseUrlEncoded(query)) {
    if (name == key) return value;
  }
  return {};
}

// A field that is not wholly a number, or too large for size_t, counts as not declared; TooLarge
// then goes by the size of the body.
std::optional<std::size_t> DeclaredLength(const http::Context& c) {
  const std::string_view field = c.Header("Content-Length");
  if (field.empty()) return std::nullopt;
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), n);
  if (ec != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return n;
}

bool TooLarge(const http::Context& c) {
  const auto declared = DeclaredLength(c);
  return (declared && *declared > kInboxBodyLimit) || c.Body().size() > kInboxBodyLimit;
}

// The form of a comment that both the article page and the admin list show. The content is handed
// over as markup, so it has to be sanitised by the time it gets here.
Value CommentValue(const Comment& comment) {
  std::string iso = comment.publishedAt;
  // "YYYY-MM-DD HH:MM:SS" has 19 characters, with the space at index 10, and becomes
  // "YYYY-MM-DDTHH:MM:SSZ". Any other length is passed on unchanged. Both this and the " UTC"
  // below rely on the stored time being in UTC.
  if (iso.size() == 19) {
    iso[10] = 'T';
    iso += 'Z';
  }
  return Value::Map{{"ID", comment.id},
                    {"Name", comment.authorName},
                    {"Handle", comment.authorHandle},
                    {"URL", comment.authorURL},
                    {"Time", comment.publishedAt.substr(0, 16) + " UTC"},
                    {"ISOTime", iso},
                    {"Content", Value::Html(comment.content)},
                    {"Status", comment.status},
                    {"StatusText", comment.status == "pending"     ? "ждёт проверки"
                                   : comment.status == "published" ? "опубликован"
                                                                   : "скрыт"},
                    {"ArticleURL", comment.articleURL},
                    {"ObjectID", comment.objectID}};
}

}  // namespace

platform::Result<std::shared_ptr<Federation>> Federation::Start(const IServiceProvider& sp) {
  const IEnv& env = sp.GetEnvService();
  // A null pointer inside a successful result means that federation is turned off; callers must
  // tell it from an error.
  if (!env.IsActivityPubEnabled()) return std::shared_ptr<Federation>();
  auto pool = db::OpenPool(env);
  if (!pool) return platform::Fail(pool.error());
  Store store(*pool);
  auto stored = store.StoredKey();
  if (!stored) return platform::Fail(stored.error());
  // The pair is made only when none is stored, since other servers may keep the public key they
  // have seen and check later signatures against it.
  if (!*stored) {
    auto fresh = platform::httpsig::GenerateRsaKeyPair(kKeyBits);
    if (!fresh) return platform::Fail(fresh.error());
    if (Error err = store.AddKey(fresh->publicPem, fresh->privatePem)) return platform::Fail(err);
    // Read back instead of using fresh, so that this process signs with the pair the database
    // holds, whichever instance put it there.
    stored = store.StoredKey();
    if (!stored) return platform::Fail(stored.error());
    if (!*stored) return platform::Fail(Error("fediverse: the key pair was not stored"));
  }
  auto federation = std::make_shared<Federation>(
      sp, *pool, Key{.publicPem = (*stored)->first, .privatePem = (*stored)->second});
  if (Error err = federation->publisher_.MarkAll()) return platform::Fail(err);
  // The worker has been running since the constructor, so its first round may have come before
  // MarkAll; the nudge asks for one after it.
  federation->worker_->Nudge();
  return federation;
}

// The callbacks given to inbox_ refer to worker_, which is still empty while the members are
// initialised, so none of them may be called before the body has run. Key documents and those
// inbox_ needs are fetched under the same limits as deliveries.
Federation::Federation(const IServiceProvider& sp, std::shared_ptr<platform::mysql::Pool> pool,
                       Key key)
    : sp_(sp),
      at_(sp.GetEnvService()),
      store_(std::move(pool)),
      key_(std::move(key)),
      limits_{.timeout = std::chrono::seconds(10),
              .maxBody = 1 << 20,
              .maxRedirects = 3,
              .allowPrivate = sp.GetEnvService().IsActivityPubPrivateAllowed()},
      keys_(DocumentFetcher(limits_)),
      signer_(at_.keyID, key_.privatePem, limits_),
      publisher_(at_, store_, sp.GetArticleRepository(), sp.GetTagRepository(),
                 handler::ReaderVisibility(sp)),
      inbox_(at_, store_, sp.GetArticleRepository(), DocumentFetcher(limits_),
             {.queued = [this] { worker_->Nudge(); },
              .commentsChanged = [this] { CommentsChanged(); },
              .reactionsChanged = [this] { reactionsChanged_ = true; }},
             handler::ReaderVisibility(sp)) {
  // Built last, because its thread starts at once and calls these two functions, which use
  // publisher_ and reactionsChanged_.
  worker_.emplace(
      store_, signer_,
      [this] {
        // Reactions only set a flag, so a burst of them between two polls empties the cache once.
        // The exchange reads and clears in one step: a reaction that arrives just after it sets
        // the flag again for the next poll. This runs with or without the worker lock, as the flag
        // belongs to the instance that received the reaction.
        if (reactionsChanged_.exchange(false)) CommentsChanged();
      },
      [this] { publisher_.Round(); });
}

// Joins the worker's thread while the store, signer and publisher it uses still exist.
Federation::~Federation() { worker_.reset(); }

void Federation::ArticleChanged(std::int64_t id) {
  // Marked before the nudge, so that the round asked for finds the mark.
  publisher_.Mark(id);
  worker_->Nudge();
}

void Federation::CommentsChanged() {
  // Other instances learn of it from the shared generation, as of an admin write.
  if (Error err = sp_.GetCacheGeneration().Bump({})) {
    platform::log::Print("fediverse: " + err.Text());
  }
  // Done even when the bump failed; that failure is only logged, as this also runs from callbacks
  // that return nothing.
  sp_.GetCacheService().Empty(Reach::kEverywhere);
}

platform::Result<ArticleReplies> Federation::RepliesOf(const platform::Context&,
                                                       std::int64_t articleID) {
  auto comments = store_.PublishedComments(articleID);
  if (!comments) return platform::Fail(comments.error());
  auto reactions = store_.Reactions(articleID);
  if (!reactions) return platform::Fail(reactions.error());
  // Answers are grouped by parent in a pass of their own, so the second pass finds them whatever
  // the order of the comments. The key is the parent's id as text, the form that parentID has.
  std::map<std::string, Value::List> answers;
  for (const Comment& c : *comments) {
    if (c.parentID) answers[*c.parentID].push_back(CommentValue(c));
  }
  Value::List top;
  ArticleReplies replies;
  for (const Comment& c : *comments) {
    // The structured data is a flat list of every published comment, answers included, while the
    // page nests answers under their parent.
    std::string iso = CommentValue(c).Find("ISOTime")->AsString();
    replies.structured.push_back(Value::Map{
        {"@type", "Comment"},
        {"author", Value::Map{{"@type", "Person"}, {"name", c.authorName}, {"url", c.authorURL}}},
        {"dateCreated", iso},
        {"text", TextOfReply(c.content)}});
    // Only published comments are searched. If comment 7 answers comment 3 and 3 is hidden, 7 has
    // no place to nest and is shown at the top level.
    const bool answersPublished =
        c.parentID && std::ranges::any_of(*comments, [&](const Comment& other) {
          return std::to_string(other.id) == *c.parentID;
        });
    if (answersPublished) continue;
    Value::Map entry = CommentValue(c).AsMap();
    // For a comment without answers operator[] makes an empty list, so the template finds
    // "Replies" in each entry.
    entry["Replies"] = answers[std::to_string(c.id)];
    top.push_back(std::move(entry));
  }
  // An article nobody answered shows no section at all.
  if (top.empty() && reactions->first == 0 && reactions->second == 0) return replies;
  replies.page = Value::Map{
      {"comments", std::move(top)}, {"likes", reactions->first}, {"announces", reactions->second}};
  return replies;
}

void Federation::WriteMetrics(platform::prometheus::Exposition& out) const {
  // The counters live in memory and start from zero with the process. The pending figure is set
  // only by a round that got the worker lock, so an instance that never held it reports 0.
  const DeliveryWorker::Counts counts = worker_->Totals();
  constexpr std::string_view kDeliveries = "blog_fediverse_deliveries_total";
  out.Family(kDeliveries, "counter",
             "Deliveries of activities to other servers' inboxes, by outcome: sent, a try that "
             "failed, or a delivery given up.");
  out.Sample(kDeliveries, {{"outcome", "sent"}}, static_cast<double>(counts.sent));
  out.Sample(kDeliveries, {{"outcome", "failed"}}, static_cast<double>(counts.failed));
  out.Sample(kDeliveries, {{"outcome", "dropped"}}, static_cast<double>(counts.dropped));
  constexpr std::string_view kPending = "blog_fediverse_deliveries_pending";
  out.Family(kPending, "gauge", "Deliveries waiting in the queue, at the end of the last round.");
  out.Sample(kPending, static_cast<double>(counts.pending));
}

Error Federation::Inbox(http::Context& c) {
  // The cheap checks come first: verifying the signature can mean fetching the sender's key over
  // the network.
  if (TooLarge(c)) {
    Plain(c, 413, "Payload Too Large");
    return {};
  }
  // Takes a place on construction and gives it back on every return path. The increment and the
  // reading are one atomic step, so with 64 requests inside, the next one sees 65 and is turned
  // away with 503.
  struct InFlight {
    std::atomic<int>& count;
    const int now;
    explicit InFlight(std::atomic<int>& c) : count(c), now(++c) {}
    ~InFlight() { --count; }
  } inFlight(inboxesInFlight_);
  if (inFlight.now > kInboxesAtOnce) {
    c.Res().SetHeader("Retry-After", "10");
    Plain(c, 503, "Service Unavailable");
    return {};
  }
  // The signature covers the target as it was sent, so the raw path and query are joined again; a
  // decoded form would not match.
  std::string target(c.RawPath());
  if (!c.RawQuery().empty()) target += "?" + std::string(c.RawQuery());
  auto signer =
      VerifySignedRequest({.method = c.Method(),
                           .target = target,
                           .body = c.Body(),
                           .field = [&c](std::string_view name) { return c.Header(name); }},
                          keys_, std::time(nullptr));
  if (!signer) {
    Plain(c, 401, "Unauthorized");
    return {};
  }
  // Parsed without exceptions, and only once the signature has been verified over the raw body.
  const Json activity = Json::parse(c.Body(), nullptr, false);
  if (activity.is_discarded() || !activity.is_object()) {
    Plain(c, 400, "Bad Request");
    return {};
  }
  // The signature proves only who sent the request. The activity has to name that same actor, or
  // one account could act in the name of another.
  if (IdOf(activity.value("actor", Json())) != *signer) {
    Plain(c, 401, "Unauthorized");
    return {};
  }
  // An error goes back to the server's own handling; 202 is given only when inbox_ has taken the
  // activity.
  if (Error err = inbox_.Take(activity, *signer)) return err;
  Plain(c, 202, "Accepted");
  return {};
}

// The handlers keep a plain pointer to this object, so it has to outlive the app's use of them.
// The page handler is the ordinary HTML view of an article and is copied into the route.
void Federation::Register(http::App& app, const http::Handler& page) {
  app.Endpoint(http::kGetHead, "/.well-known/webfinger", [this](http::Context& c) -> Error {
    const std::string resource = QueryText(c.RawQuery(), "resource");
    if (resource.empty()) {
      Plain(c, 400, "Bad Request");
      return {};
    }
    auto jrd = WebFinger(at_, resource);
    if (!jrd) {
      Plain(c, 404, "Not Found");
      return {};
    }
    // Lets scripts on pages of other origins read the answer, as browser-based clients do.
    c.Res().SetHeader("Access-Control-Allow-Origin", "*");
    SendJson(c, *jrd, "application/jrd+json");
    return {};
  });
  app.Endpoint(http::kGetHead, "/.well-known/nodeinfo", [this](http::Context& c) -> Error {
    SendJson(c, NodeInfoLinks(at_), "application/json");
    return {};
  });
  app.Endpoint(http::kGetHead, "/nodeinfo/2.1", [this](http::Context& c) -> Error {
    auto count = store_.PublishedCount();
    if (!count) return count.error();
    SendJson(c, NodeInfo(*count),
             "application/json; profile=\"http://nodeinfo.diaspora.software/ns/schema/2.1#\"");
    return {};
  });
  app.Endpoint(http::kGetHead, "/ap/actor", [this](http::Context& c) -> Error {
    SendJson(c, Actor(at_, key_.publicPem));
    return {};
  });
  app.Endpoint(http::kGetHead, "/ap/followers", [this](http::Context& c) -> Error {
    auto count = store_.FollowerCount();
    if (!count) return count.error();
    SendJson(c, FollowersCollection(at_, *count));
    return {};
  });
  app.Endpoint(http::kGetHead, "/ap/outbox", [this](http::Context& c) -> Error {
    auto total = store_.PublishedCount();
    if (!total) return total.error();
    const auto page = QueryInt(c.RawQuery(), "page");
    // No page, a page below 1 or one that is not a number gives the collection itself, which
    // points to its pages.
    if (!page || *page < 1) {
      SendJson(c, Outbox(at_, *total));
      return {};
    }
    // Page 3 skips (3 - 1) * 20 = 40 activities.
    auto activities = store_.OutboxPage((*page - 1) * kOutboxPageSize, kOutboxPageSize);
    if (!activities) return activities.error();
    SendJson(c, OutboxPage(at_, *page, *total, *activities));
    return {};
  });
  // The size limit is applied twice: the second function judges by the declared length in the head
  // alone, and the first measures the body too, for requests that declared no usable length.
  app.Layer(
      http::kAllMethods, "/ap/inbox",
      [](http::Context& c) -> Error {
        if (TooLarge(c)) {
          Plain(c, 413, "Payload Too Large");
          return {};
        }
        return c.Next();
      },
      [](const http::Context& c) {
        const auto declared = DeclaredLength(c);
        return declared && *declared > kInboxBodyLimit ? http::HeadVerdict::kRefuses
                                                       : http::HeadVerdict::kPasses;
      });
  app.Endpoint(http::kPost, "/ap/inbox", [this](http::Context& c) { return Inbox(c); });
  app.Endpoint(http::kGetHead, "/article/:article", [this, page](http::Context& c) -> Error {
    if (!WantsActivityStreams(c.Header("Accept"))) {
      Error err = page(c);
      // Added after the page has run, so that a Vary it set itself is kept. Both forms share one
      // address, and without this header a cache could hand the JSON to a browser.
      c.Res().AddHeader("Vary", "Accept");
      return err;
    }
    c.Res().SetHeader("Vary", "Accept");
    auto article = sp_.GetArticleRepository().GetByURL(c.RequestContext(), c.Param("article"));
    // An article that readers may not see yet gets the same 404 as one that does not exist, so the
    // answer does not tell them apart.
    if (!article ||
        !handler::ReaderVisibility(sp_).IsPublic(article->IsActive, article->PublishTime)) {
      Plain(c, 404, "Not Found");
      return {};
    }
    auto tags = sp_.GetTagRepository().GetByArticleID(c.RequestContext(), article->ID);
    if (!tags) return tags.error();
    Json object = ArticleObject(at_, *article, *tags);
    // ArticleObject leaves the context out because it is usually nested in an activity; served on
    // its own, it needs one.
    object["@context"] = kActivityStreams;
    SendJson(c, object);
    return {};
  });
}

void Federation::RegisterAdmin(http::Group& admin) {
  admin.Endpoint(http::kGetHead, "/comments", [this](http::Context& c) -> Error {
    auto comments = store_.AllComments();
    if (!comments) return comments.error();
    // Comments waiting for a decision are set apart from the rest; each list keeps the order the
    // store gave.
    Value::List pending;
    Value::List others;
    for (const Comment& comment : *comments) {
      (comment.status == "pending" ? pending : others).push_back(CommentValue(comment));
    }
    return c.Render("admin/comments",
                    Value::Map{{"pending", std::move(pending)},
                               {"others", std::move(others)},
                               {"section", "comments"}},
                    "admin/_layout");
  });
  admin.Endpoint(http::kPost, "/comments/:id<int>", [this](http::Context& c) -> Error {
    // Stays 0 if the number in the path does not fit.
    std::int64_t id = 0;
    const std::string_view text = c.Param("id");
    std::from_chars(text.data(), text.data() + text.size(), id);
    // A form body is encoded like a query string, so the same reader serves for both.
    const std::string action = QueryText(c.Body(), "action");
    // Ends up as an error, as an empty optional when there was nothing to change, or as a value
    // when the store made the change.
    platform::Result<std::optional<std::int64_t>> done = std::optional<std::int64_t>();
    if (action == "publish") {
      done = store_.SetCommentStatus(id, "published");
    } else if (action == "hide") {
      done = store_.SetCommentStatus(id, "hidden");
    } else if (action == "delete") {
      done = store_.DeleteComment(id);
    } else {
      Plain(c, 400, "Bad Request");
      return {};
    }
    if (!done) return done.error();
    // With nothing changed, the cache is kept and no audit record is written, but the redirect
    // still follows. A publish is recorded as "comment.publish".
    if (*done) {
      CommentsChanged();
      if (Error err = sp_.GetAuditRepository().Record(
              {}, handler::admin::ActorOf(c),
              {.action = "comment." + action, .objectID = id, .url = {}})) {
        return err;
      }
    }
    c.Redirect("/admin/comments");
    return {};
  });
}

}  // namespace blog::fediverse
