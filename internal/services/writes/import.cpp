/*
 * Copies a batch of articles from another blog into the database inside one transaction, so that
 * either the whole batch is stored or none of it. For each article, its pictures go first, because
 * their library addresses must be in the text before the article row is written; then come a free
 * slug, the row, the mark that the item is imported, tags, links, old paths and the search index.
 * The helpers count what they add in the article's outcome, and the journal entries gather in a
 * list that Commit reads after the last article.
 */
#include "internal/services/writes/import.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "internal/mapper/media.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

namespace {

using platform::Context;
using platform::Error;

// The search resumes behind the inserted text, so a `to` that contains `from` is not replaced
// again: "a" to "aa" turns "aba" into "aabaa". `from` must hold at least one character.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The picture's address in the library, stored there first unless its bytes are.
platform::Result<std::string> StoredPicture(const ImportServices& services, const Context& tx,
                                            const ImportedPicture& picture,
                                            ImportedOutcome& outcome) {
  // The digest comes from the caller with the picture and is not computed here from the bytes.
  auto same = services.media.GetBySha256(tx, picture.media.Sha256);
  if (same) return mapper::MediaAddress(*same);
  // Only "no rows" means that the picture is new; any other failure ends the transaction instead
  // of leading to a second copy.
  if (!same.error().Is(ErrNoRows())) return platform::Fail(same.error());
  auto id = services.media.Add(tx, picture.media, picture.bytes);
  if (!id) return platform::Fail(id.error());
  // The batch is const and may be gone through again on a retry, so the new id is set on a copy.
  models::Media stored = picture.media;
  stored.ID = *id;
  ++outcome.mediaAdded;
  return mapper::MediaAddress(stored);
}

// The slug, or the first of slug-2, slug-3, … that no article has.
platform::Result<std::string> FreeSlug(const ImportServices& services, const Context& tx,
                                       const std::string& slug) {
  std::string candidate = slug;
  // Each candidate is built from the original slug, so suffixes don't pile up: "post", "post-2",
  // "post-3". The lookup runs in the transaction and so also meets slugs given earlier in the same
  // batch.
  for (int n = 2;; ++n) {
    auto taken = services.articles.GetByURL(tx, candidate);
    if (!taken) {
      if (taken.error().Is(ErrNoRows())) return candidate;
      return platform::Fail(taken.error());
    }
    const std::string suffix = "-" + std::to_string(n);
    // The slug is cut to keep the result within 255 bytes: one of 255 bytes keeps its first 253
    // before "-2", and 252 before "-10".
    candidate = slug.substr(0, 255 - suffix.size()) + suffix;
  }
}

// A tag that is already there keeps its stored name; the imported name serves only a new row.
platform::Result<std::int64_t> TagID(const ImportServices& services, const Context& tx,
                                     const ImportedTag& tag, ImportedOutcome& outcome) {
  auto found = services.tags.GetByURL(tx, tag.url);
  if (found) return found->ID;
  if (!found.error().Is(ErrNoRows())) return platform::Fail(found.error());
  auto id = services.tags.Add(tx, models::Tag{.ID = 0, .Name = tag.name, .URL = tag.url});
  if (id) ++outcome.tagsAdded;
  return id;
}

Error WriteArticle(const ImportServices& services, const Context& tx, const std::string& source,
                   const ImportedArticle& imported, ImportedOutcome& outcome,
                   std::vector<AuditChange>& changes) {
  auto before = services.imports.FindArticle(tx, source, imported.item);
  if (!before) return before.error();
  // The outcome keeps its defaults here, `added` false and an empty `url`.
  if (*before) return {};
  models::Article article = imported.article;
  for (const ImportedPicture& picture : imported.pictures) {
    auto address = StoredPicture(services, tx, picture, outcome);
    if (!address) return address.error();
    ReplaceAll(article.Text, picture.address, *address);
    if (article.Image && *article.Image == picture.address) article.Image = *address;
  }
  auto slug = FreeSlug(services, tx, article.URL);
  if (!slug) return slug.error();
  article.URL = *slug;
  auto id = services.articles.Add(tx, article);
  if (!id) return id.error();
  article.ID = *id;
  // Written in the same transaction as the article, so the two are stored together and a later run
  // can't find one without the other.
  if (Error err = services.imports.RememberArticle(tx, source, imported.item, *id)) return err;
  std::vector<std::int64_t> tagIDs;
  for (const ImportedTag& tag : imported.tags) {
    auto tagID = TagID(services, tx, tag, outcome);
    if (!tagID) return tagID.error();
    // Two imported tags with the same URL resolve to one id, which must be linked once; the old
    // paths of both are still stored below.
    if (std::ranges::find(tagIDs, *tagID) == tagIDs.end()) tagIDs.push_back(*tagID);
    for (const std::string& path : tag.oldPaths) {
      auto added = services.imports.AddOldAddress(tx, path, std::nullopt, *tagID);
      if (!added) return added.error();
      outcome.redirectsAdded += *added ? 1 : 0;
    }
  }
  if (Error err = services.links.Add(tx, *id, tagIDs)) return err;
  for (const std::string& path : imported.oldPaths) {
    auto added = services.imports.AddOldAddress(tx, path, *id, std::nullopt);
    if (!added) return added.error();
    outcome.redirectsAdded += *added ? 1 : 0;
  }
  // Indexed last, when the article has its id, its final slug and the library addresses in its
  // text.
  if (Error err = services.search.Index(tx, article)) return err;
  outcome.added = true;
  outcome.url = article.URL;
  changes.push_back({.action = "article.import", .objectID = *id, .url = article.URL});
  return {};
}

}  // namespace

platform::Result<std::vector<ImportedOutcome>> ImportArticles(
    const ImportServices& services, const Context& ctx, const Actor& actor,
    const std::string& source, const std::vector<ImportedArticle>& batch) {
  std::vector<ImportedOutcome> outcomes;
  std::vector<AuditChange> changes;
  // `changes` is passed while still empty and read by Commit after the steps. The first article
  // that fails rolls back the whole batch.
  Error err = Commit(services.commit, ctx, actor, changes, [&](const Context& tx) -> Error {
    // A transaction retried after a deadlock starts again from nothing.
    outcomes.assign(batch.size(), ImportedOutcome{});
    changes.clear();
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (Error failed = WriteArticle(services, tx, source, batch[i], outcomes[i], changes))
        return failed;
    }
    return {};
  });
  if (err) return platform::Fail(err);
  return outcomes;
}

}  // namespace blog::writes
