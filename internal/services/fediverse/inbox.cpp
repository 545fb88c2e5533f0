/*
 * Applies one incoming activity to the blog's database. Take picks a handler by the activity's
 * type; the handler compares the ids inside with the actor or with the blog's own addresses,
 * writes through the store, and then calls an effect so that the delivery queue or the cached
 * pages follow. Input that does not fit returns an empty error, just as success does, while a
 * failed database call is passed up. The effects come after the writes they announce, so a failed
 * write triggers none.
 */
#include "internal/services/fediverse/inbox.hpp"

#include <ctime>

#include "internal/platform/text/percent.hpp"
#include "internal/services/fediverse/sanitize.hpp"

namespace blog::fediverse {

namespace {

using platform::Error;

// A missing key and a value of another type both give "", so callers need only test for empty.
std::string Text(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// "2027-01-03T18:40:00Z" (or with a fraction or an offset) as the database's
// "2027-01-03 18:40:00"; the current time for anything else.
std::string StoredTime(std::string_view published) {
  // The length is tested first, so the fixed positions after it are within the text.
  const bool shaped = published.size() >= 19 && published[4] == '-' && published[7] == '-' &&
                      published[10] == 'T' && published[13] == ':' && published[16] == ':';
  if (shaped) {
    std::string out(published.substr(0, 19));
    out[10] = ' ';
    bool digits = true;
    // Positions 4, 7, 10, 13 and 16 hold the separators; the other fourteen must be digits, or the
    // current time is used.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18}) {
      digits = digits && out[i] >= '0' && out[i] <= '9';
    }
    if (digits) return out;
  }
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // Nineteen characters and the terminating zero.
  char text[20];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &utc);
  return text;
}

// At most `bytes` bytes of UTF-8 text, cut before a character rather than inside one.
std::string Cut(std::string_view text, std::size_t bytes) {
  // Past this line text[bytes] exists, so the loop may look at the first byte left out. "aé" is
  // three bytes: with a limit of 2, text[2] continues the é, so the cut moves back to 1 and gives
  // "a".
  if (text.size() <= bytes) return std::string(text);
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return std::string(text.substr(0, bytes));
}

std::string HostOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  url.remove_prefix(scheme + 3);
  return std::string(url.substr(0, url.find('/')));
}

}  // namespace

platform::Error Inbox::Take(const Json& activity, std::string_view actor) {
  const std::string type = Text(activity, "type");
  if (type == "Follow") return Follow(activity, actor);
  if (type == "Undo") return Undo(activity, actor);
  if (type == "Delete") return Delete(activity, actor);
  // Only a note carried inside the activity is taken; an object given as a bare link is ignored.
  // The contains test must come first, because [] on a const Json needs the key to exist.
  if ((type == "Create" || type == "Update") && activity.contains("object") &&
      activity["object"].is_object()) {
    return SaveNote(activity["object"], actor, type == "Update");
  }
  if (type == "Like") return React(activity, actor, "like");
  if (type == "Announce") return React(activity, actor, "announce");
  return {};
}

// A follow counts only when its object is the blog's own actor. The follower's inbox is read from
// the actor's document, not from the activity.
platform::Error Inbox::Follow(const Json& activity, std::string_view actor) {
  if (!activity.contains("object") || IdOf(activity["object"]) != at_.actor) return {};
  auto document = fetch_(actor);
  if (!document) return {};  // an actor whose inbox cannot be read cannot be followed back
  const std::string inbox = Text(*document, "inbox");
  // The document must carry the actor's own id, otherwise its inbox would be recorded for somebody
  // else.
  if (inbox.empty() || IdOf(*document) != actor) return {};
  std::string shared;
  if (document->contains("endpoints") && (*document)["endpoints"].is_object()) {
    shared = Text((*document)["endpoints"], "sharedInbox");
  }
  if (Error err = store_.AddFollower(
          {.actor = std::string(actor), .inbox = inbox, .sharedInbox = shared})) {
    return err;
  }
  // The follower is stored before the Accept is queued. If queueing fails, a repeated Follow
  // simply overwrites the same row and queues again.
  if (Error err = store_.Enqueue({inbox}, Accept(at_, activity).dump())) return err;
  effects_.queued();
  return {};
}

platform::Error Inbox::Undo(const Json& activity, std::string_view actor) {
  if (!activity.contains("object")) return {};
  const Json& object = activity["object"];
  // The type stays empty unless the object is a JSON object, so value() below, which throws on
  // other kinds, is not reached with one.
  const std::string type = object.is_object() ? Text(object, "type") : "";
  if (type == "Follow") {
    // The Follow undone must be the actor's own, of the blog.
    if (Text(object, "actor") != actor && IdOf(object.value("actor", Json())) != actor) return {};
    return store_.RemoveFollower(actor);
  }
  // A bare string has no type to read and is treated as the id of a reaction. The store matches on
  // id and actor together, so nobody undoes another actor's reaction.
  if (type == "Like" || type == "Announce" || object.is_string()) {
    if (Error err = store_.RemoveReaction(IdOf(object), actor)) return err;
    effects_.reactionsChanged();
  }
  return {};
}

platform::Error Inbox::Delete(const Json& activity, std::string_view actor) {
  if (!activity.contains("object")) return {};
  const std::string object = IdOf(activity["object"]);
  // An actor deleting itself takes its follower row and its comments with it; any other object is
  // looked up as a single comment.
  if (object == actor) {
    if (Error err = store_.RemoveFollower(actor)) return err;
    if (Error err = store_.RemoveCommentsOf(actor)) return err;
    effects_.commentsChanged();
    return {};
  }
  auto comment = store_.CommentByObject(object);
  if (!comment) return comment.error();
  // An unknown comment, or one written by another actor, is left alone without an error.
  if (!*comment || (*comment)->actor != actor) return {};
  if (Error err = store_.RemoveComment(object, actor)) return err;
  // The status comes from the copy read before the row was deleted. A comment that was not
  // published was on no page, so nothing needs refreshing.
  if ((*comment)->status == "published") effects_.commentsChanged();
  return {};
}

platform::Result<std::optional<std::int64_t>> Inbox::ArticleAt(std::string_view url) {
  const std::string prefix = at_.site + "/article/";
  if (!url.starts_with(prefix)) return std::optional<std::int64_t>();
  std::string_view path = url.substr(prefix.size());
  path = path.substr(0, path.find_first_of("?#"));
  auto slug = platform::text::PercentDecode(path, platform::text::Plus::Kept,
                                            platform::text::BadEscape::Fails);
  if (!slug || slug->empty()) return std::optional<std::int64_t>();
  auto article = articles_.GetByURL({}, *slug);
  if (!article) {
    if (article.error().Is(ErrNoRows())) return std::optional<std::int64_t>();
    return platform::Fail(article.error());
  }
  // An article not shown to readers is answered like one that does not exist.
  if (!visibility_.IsPublic(article->IsActive, article->PublishTime))
    return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(article->ID);
}

platform::Error Inbox::SaveNote(const Json& note, std::string_view actor, bool onlyExisting) {
  const std::string id = IdOf(note);
  // The parser's time grows with the square of the nesting, so a reply longer than any a person
  // writes is not read at all.
  if (Text(note, "type") != "Note" || id.empty() ||
      IdOf(note.value("attributedTo", Json())) != actor ||
      Text(note, "content").size() > kLongestReply) {
    return {};
  }
  auto existing = store_.CommentByObject(id);
  if (!existing) return existing.error();
  // An Update for a note that was never taken does not create a comment.
  if (onlyExisting && !*existing) return {};
  if (*existing && (*existing)->actor != actor) return {};

  Comment comment{.id = 0,
                  .objectID = id,
                  .articleID = 0,
                  .parentID = std::nullopt,
                  .actor = std::string(actor),
                  .authorName = {},
                  .authorHandle = {},
                  .authorURL = {},
                  .publishedAt = StoredTime(Text(note, "published")),
                  .content = SanitizeReply(Text(note, "content")),
                  .status = "pending",
                  .articleURL = {}};
  // An edited note stays where it was first placed, whatever its inReplyTo says now.
  if (*existing) {
    comment.articleID = (*existing)->articleID;
    comment.parentID = (*existing)->parentID;
  } else {
    const std::string inReplyTo = IdOf(note.value("inReplyTo", Json()));
    auto article = ArticleAt(inReplyTo);
    if (!article) return article.error();
    if (*article) {
      comment.articleID = **article;
    } else {
      // A reply to a reply: kept one level deep, under the comment that answers the article.
      auto parent = store_.CommentByObject(inReplyTo);
      if (!parent) return parent.error();
      if (!*parent) return {};
      comment.articleID = (*parent)->articleID;
      // If comment 7 answers the article, a reply to it gets the parent "7", and a reply to that
      // reply copies the same "7" instead of going deeper.
      comment.parentID = (*parent)->parentID ? *(*parent)->parentID : std::to_string((*parent)->id);
    }
  }
  // A failed fetch does not lose the comment: the name then falls back to the host and the link to
  // the actor's address.
  if (auto author = fetch_(actor)) {
    const std::string user = Text(*author, "preferredUsername");
    comment.authorName = Text(*author, "name");
    if (comment.authorName.empty()) comment.authorName = user;
    if (!user.empty()) comment.authorHandle = "@" + user + "@" + HostOf(actor);
    const std::string url = IdOf(author->value("url", Json()));
    // Only http and https addresses become the author's link; other schemes are dropped.
    if (url.starts_with("https://") || url.starts_with("http://")) comment.authorURL = url;
  }
  if (comment.authorURL.empty() &&
      (actor.starts_with("https://") || actor.starts_with("http://"))) {
    comment.authorURL = actor;
  }
  if (comment.authorName.empty()) comment.authorName = HostOf(actor);
  // The limit counts bytes, not characters, and Cut keeps the last character whole.
  comment.authorName = Cut(comment.authorName, 200);
  comment.authorHandle = Cut(comment.authorHandle, 200);
  if (Error err = store_.SaveComment(comment)) return err;
  if (*existing && (*existing)->status == "published") effects_.commentsChanged();
  return {};
}

platform::Error Inbox::React(const Json& activity, std::string_view actor, std::string_view kind) {
  const std::string id = IdOf(activity);
  // The activity's own id is required because a later Undo finds the reaction by it.
  if (id.empty() || !activity.contains("object")) return {};
  auto article = ArticleAt(IdOf(activity["object"]));
  if (!article) return article.error();
  if (!*article) return {};
  if (Error err = store_.AddReaction(id, **article, kind, actor)) return err;
  effects_.reactionsChanged();
  return {};
}

}  // namespace blog::fediverse
