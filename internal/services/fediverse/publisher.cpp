/*
 * Compares the present state of marked articles with what followers were last told and queues the
 * difference for delivery. Mark and MarkAll collect ids under a mutex; Round takes the whole set
 * and reconciles the ids one at a time without holding it. A Create, Update or Delete is queued
 * first and recorded afterwards, so a failure in between leads to a second sending rather than a
 * lost one.
 */
#include "internal/services/fediverse/publisher.hpp"

#include "internal/mapper/article.hpp"
#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/log/log.hpp"
#include "internal/services/fediverse/documents.hpp"

namespace blog::fediverse {

void Publisher::Mark(std::int64_t articleID) {
  std::lock_guard lock(mu_);
  marked_.insert(articleID);
}

platform::Error Publisher::MarkAll() {
  auto all = articles_.GetAllPreview({});
  if (!all) return all.error();
  auto told = store_.PublishedIDs();
  if (!told) return told.error();
  std::lock_guard lock(mu_);
  for (const auto& article : *all) marked_.insert(article.ID);
  marked_.insert(told->begin(), told->end());
  return {};
}

void Publisher::Round() {
  std::set<std::int64_t> marked;
  {
    std::lock_guard lock(mu_);
    // Swapping empties the shared set, so marks made during the round wait for the next. The lock
    // must be released before Reconcile, which may call Mark and lock the same mutex.
    marked.swap(marked_);
  }
  for (std::int64_t id : marked) {
    if (platform::Error err = Reconcile(id)) {
      platform::log::Print("fediverse publishing of article " + std::to_string(id) + ": " +
                           err.Text());
      Mark(id);  // tried again next round
    }
  }
}

platform::Error Publisher::Send(const Json& activity) {
  auto inboxes = store_.DeliveryInboxes();
  if (!inboxes) return inboxes.error();
  return store_.Enqueue(*inboxes, activity.dump());
}

platform::Error Publisher::Reconcile(std::int64_t articleID) {
  auto told = store_.PublishedOf(articleID);
  if (!told) return told.error();
  auto stored = articles_.GetByID({}, articleID);
  if (!stored && !stored.error().Is(ErrNoRows())) return stored.error();
  const bool active = stored && visibility_.IsPublic(stored->IsActive, stored->PublishTime);
  if (stored && visibility_.IsScheduled(stored->IsActive, stored->PublishTime)) Mark(articleID);

  // A changed URL changes the object's id, so followers get a Delete for the old id and, if the
  // article is active, a Create for the new one. Reading stored->URL is valid because active
  // implies that the article was found.
  if (*told && (!active || (*told)->objectID != at_.ArticleID(stored->URL))) {
    const std::string& gone = (*told)->objectID;
    if (platform::Error err = Send(Activity(at_, "Delete", gone + "#delete", Tombstone(gone)))) {
      return err;
    }
    if (platform::Error err = store_.RemovePublished(articleID)) return err;
    // This also ends the life of `gone`, which refers into the record.
    told->reset();
  }
  if (!active) return {};

  const models::Article article = mapper::WithShowableText(std::move(*stored));
  auto tags = tags_.GetByArticleID({}, articleID);
  if (!tags) return tags.error();
  Json object = ArticleObject(at_, article, *tags);
  const std::string digest = platform::digest::Sha256Hex(object.dump());
  if (*told && (*told)->digest == digest) return {};
  const std::string id = object["id"].get<std::string>();
  const Json create = Activity(at_, "Create", id + "#create", object);
  // The digest prefix gives each changed state its own Update id.
  const Json sent =
      *told ? Activity(at_, "Update", id + "#update-" + digest.substr(0, 16), object) : create;
  if (platform::Error err = Send(sent)) return err;
  // The Create is stored even after an Update, with the current object inside.
  return store_.SetPublished(
      {.articleID = articleID, .objectID = id, .digest = digest, .activity = create.dump()});
}

}  // namespace blog::fediverse
