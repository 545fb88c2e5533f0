#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::fediverse {

struct Follower {
  std::string actor;
  std::string inbox;
  std::string sharedInbox;
};

struct Published {
  std::int64_t articleID = 0;
  std::string objectID;
  std::string digest;
  std::string activity;
};

struct Delivery {
  std::int64_t id = 0;
  std::string inbox;
  std::string body;
  std::int64_t attempts = 0;
  std::int64_t ageSeconds = 0;
};

struct Comment {
  std::int64_t id = 0;
  std::string objectID;
  std::int64_t articleID = 0;
  std::optional<std::string> parentID;  // the id of the comment it answers, as text
  std::string actor;
  std::string authorName;
  std::string authorHandle;
  std::string authorURL;
  std::string publishedAt;  // YYYY-MM-DD HH:MM:SS, UTC
  std::string content;      // sanitised HTML
  std::string status;       // pending, published, hidden
  std::string articleURL;   // read with the admin list only
};

// The fediverse's tables (migration 0050), over a pool of their own.
class Store {
 public:
  explicit Store(std::shared_ptr<platform::mysql::Pool> pool) : db_(std::move(pool)) {}

  platform::mysql::Pool& Pool() { return *db_; }

  // The key pair (public, private), when one is stored.
  platform::Result<std::optional<std::pair<std::string, std::string>>> StoredKey();
  // Stores a key pair unless one is stored already: of several instances starting at once the
  // first wins, and all read its pair.
  platform::Error AddKey(std::string_view publicPem, std::string_view privatePem);

  platform::Error AddFollower(const Follower& follower);
  platform::Error RemoveFollower(std::string_view actor);
  platform::Result<std::int64_t> FollowerCount();
  // The inboxes to deliver an activity for everyone to: each follower's shared inbox, or its
  // own, each once.
  platform::Result<std::vector<std::string>> DeliveryInboxes();
  // Removes the followers whose inbox or shared inbox is `inbox`.
  platform::Error RemoveFollowersAt(std::string_view inbox);

  platform::Result<std::optional<Published>> PublishedOf(std::int64_t articleID);
  platform::Error SetPublished(const Published& published);
  platform::Error RemovePublished(std::int64_t articleID);
  platform::Result<std::int64_t> PublishedCount();
  // The Create activities of the outbox, newest first.
  platform::Result<std::vector<std::string>> OutboxPage(std::int64_t offset, std::int64_t limit);
  // The article ids the fediverse was told of.
  platform::Result<std::vector<std::int64_t>> PublishedIDs();

  // One delivery row per inbox, in one statement.
  platform::Error Enqueue(const std::vector<std::string>& inboxes, std::string_view body);
  platform::Result<std::vector<Delivery>> DueDeliveries(std::int64_t limit);
  platform::Result<std::int64_t> PendingDeliveries();
  platform::Error Delivered(std::int64_t id);
  platform::Error Retry(std::int64_t id, std::int64_t afterSeconds, std::string_view error);

  // Holds the workers' row lock inside the transaction of `ctx`: false when another instance
  // holds it.
  platform::Result<bool> TakeWorkerLock(const platform::Context& ctx);

  // A comment by its object id, or a new one; an existing one keeps its status.
  platform::Error SaveComment(const Comment& comment);
  platform::Result<std::optional<Comment>> CommentByObject(std::string_view objectID);
  platform::Error RemoveComment(std::string_view objectID, std::string_view actor);
  platform::Error RemoveCommentsOf(std::string_view actor);
  platform::Result<std::vector<Comment>> PublishedComments(std::int64_t articleID);
  platform::Result<std::vector<Comment>> AllComments();
  // Sets the status of one comment; the article id it belongs to, or nullopt when none.
  platform::Result<std::optional<std::int64_t>> SetCommentStatus(std::int64_t id,
                                                                 std::string_view status);
  platform::Result<std::optional<std::int64_t>> DeleteComment(std::int64_t id);

  platform::Error AddReaction(std::string_view activityID, std::int64_t articleID,
                              std::string_view kind, std::string_view actor);
  platform::Error RemoveReaction(std::string_view activityID, std::string_view actor);
  // Likes and announces of one article.
  platform::Result<std::pair<std::int64_t, std::int64_t>> Reactions(std::int64_t articleID);

 private:
  std::shared_ptr<platform::mysql::Pool> db_;
};

}  // namespace blog::fediverse
