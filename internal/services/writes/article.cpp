#include "internal/services/writes/article.hpp"

#include <algorithm>
#include <set>

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/reading_time/reading_time.hpp"
#include "internal/mapper/article.hpp"
#include "internal/services/writes/form_save.hpp"
#include "internal/services/writes/sequence.hpp"

namespace blog::writes {

namespace {

using platform::Context;
using platform::Error;

constexpr URLField kURL = {.field = "ArticleForm.URL",
                           .uniqueKey = "article_url",
                           .taken = "Статья с данным URL уже существует"};
constexpr std::string_view kNoRealDay = "Дата публикации должна быть существующей датой";
constexpr std::string_view kDateKey = "ArticleForm.PublishTime";

// What the database would refuse or store as a zero date is a message under the field, unless
// the field's rules already put one there (an empty date).
void CheckPublishTime(const models::ArticleForm& form, Messages& messages) {
  if (!messages.contains(std::string(kDateKey)) && !datetime::IsRealDay(form.PublishTime))
    messages[std::string(kDateKey)] = kNoRealDay;
}

// A URL that another article has; the lookup's own error counts as no article.
void CheckURL(const ArticleServices& services, const Context& ctx, const models::ArticleForm& form,
              std::optional<std::int64_t> ownID, Messages& messages) {
  auto sameURL = services.articles.GetByURL(ctx, form.URL);
  if (sameURL && sameURL->ID != ownID) messages[std::string(kURL.field)] = kURL.taken;
}

// Each id once, where it first appears: a repeated pair would break the links' primary key.
std::vector<std::int64_t> Once(const std::vector<std::int64_t>& ids) {
  std::vector<std::int64_t> once;
  std::set<std::int64_t> seen;
  for (std::int64_t id : ids) {
    if (seen.insert(id).second) once.push_back(id);
  }
  return once;
}

// The posted ids that are not linked yet, in posted order, and the linked tags that are no
// longer chosen, in stored order.
struct LinkChanges {
  std::vector<std::int64_t> add;
  std::vector<std::int64_t> remove;
};

LinkChanges DiffLinks(const std::vector<std::int64_t>& posted,
                      const std::vector<models::Tag>& linked) {
  LinkChanges changes;
  for (std::int64_t id : Once(posted)) {
    const bool isLinked =
        std::ranges::any_of(linked, [&](const models::Tag& t) { return t.ID == id; });
    if (!isLinked) changes.add.push_back(id);
  }
  for (const models::Tag& t : linked) {
    if (std::ranges::find(posted, t.ID) == posted.end()) changes.remove.push_back(t.ID);
  }
  return changes;
}

// The article's row as the form gives it, its text as the pages read it.
platform::Result<models::Article> ArticleOf(const models::ArticleForm& form,
                                            article_text::Format format) {
  models::Article article = mapper::ConvertArticleFormToModel(form);
  auto html = article_text::StoredHTML(form.Text, format);
  if (!html) return platform::Fail(html.error());
  article.Text = std::move(*html);
  return article;
}

// The Markdown source for the article's own column: the text as written, or none for HTML.
models::OptionalText SourceOf(const models::ArticleForm& form, article_text::Format format) {
  if (format == article_text::Format::Markdown) return form.Text;
  return std::nullopt;
}

std::int64_t ReadingMinutes(const models::Article& article) {
  return static_cast<std::int64_t>(reading_time::Minutes(reading_time::CountWords(article.Text)));
}

// Once the write has committed (or may have), this instance's search index takes it in before
// the save answers; a failure is the index's to log, and the save stands.
void RefreshSearch(const ArticleServices& services, const Context& ctx, const Error& err) {
  if (!err || err.Is(ErrCommitUnknown())) (void)services.search.CatchUp(ctx);
}

void Tell(const ArticleServices& services, std::int64_t id) {
  if (services.listener != nullptr) services.listener->ArticleChanged(id);
}

// The rows of a new article, inside its transaction.
Error WriteNewArticle(const ArticleServices& services, const Context& tx,
                      const models::Article& article, const models::OptionalText& source,
                      const std::vector<std::int64_t>& tagIDs,
                      const std::optional<std::optional<models::SeriesPlace>>& place,
                      std::vector<AuditChange>& changes) {
  auto id = services.articles.Add(tx, article);
  if (!id) return id.error();
  if (place && *place) {
    if (Error err = services.series.SetPlace(tx, *id, *place)) return err;
  }
  if (Error err = services.reading.Set(tx, *id, ReadingMinutes(article))) return err;
  changes = {{.action = "article.add", .objectID = *id, .url = article.URL}};
  if (source) {
    if (Error err = services.markdown.Set(tx, *id, source)) return err;
  }
  if (Error err = services.links.Add(tx, *id, Once(tagIDs))) return err;
  models::Article indexed = article;
  indexed.ID = *id;
  return services.search.Index(tx, indexed);
}

// The rows of an edited article, inside its transaction, after the article as it was is kept
// as a revision. The source column of the row written
// is set when the article is, or was, written in Markdown. The links are read once the update
// holds the article's row, so a save that ran at the same time has committed its links by then
// and the posted ones replace them, rather than a diff against links read before it.
Error WriteEditedArticle(const ArticleServices& services, const Context& tx, std::int64_t id,
                         const models::Article& article, const models::OptionalText& source,
                         const std::vector<std::int64_t>& tagIDs,
                         const std::optional<std::optional<models::SeriesPlace>>& place) {
  if (Error err = services.revisions.KeepCurrent(tx, id)) return err;
  if (Error err = services.articles.Update(tx, article)) return err;
  if (place) {
    if (Error err = services.series.SetPlace(tx, id, *place)) return err;
  }
  if (Error err = services.reading.Set(tx, id, ReadingMinutes(article))) return err;
  auto linked = services.tags.GetByArticleID(tx, id);
  if (!linked) return linked.error();
  const LinkChanges changes = DiffLinks(tagIDs, *linked);
  bool writeSource = source.has_value();
  if (!writeSource) {
    auto stored = services.markdown.Get(tx, article.ID);
    if (!stored) return stored.error();
    writeSource = stored->has_value();
  }
  if (writeSource) {
    if (Error err = services.markdown.Set(tx, article.ID, source)) return err;
  }
  if (Error err = services.links.Add(tx, id, changes.add)) return err;
  if (Error err = services.links.Delete(tx, id, changes.remove)) return err;
  return services.search.Index(tx, article);
}

// The place the form chose, when it chose one; its messages join the others.
platform::Result<std::optional<std::optional<models::SeriesPlace>>> PlaceOf(
    const ArticleServices& services, const Context& ctx, const std::optional<SeriesChoice>& choice,
    std::optional<std::int64_t> ownID, Messages& messages) {
  using Place = std::optional<std::optional<models::SeriesPlace>>;
  if (!choice) return Place();
  auto place = ChosenPlace(services.series, ctx, *choice, ownID, messages);
  if (!place) return platform::Fail(place.error());
  return Place(std::move(*place));
}

}  // namespace

platform::Result<Messages> AddArticle(const ArticleServices& services, const Context& ctx,
                                      const Actor& actor, const models::ArticleForm& form,
                                      Messages messages, const std::vector<std::int64_t>& tagIDs,
                                      article_text::Format format,
                                      const std::optional<SeriesChoice>& series) {
  CheckPublishTime(form, messages);
  CheckURL(services, ctx, form, std::nullopt, messages);
  auto place = PlaceOf(services, ctx, series, std::nullopt, messages);
  if (!place) return platform::Fail(place.error());
  if (!messages.empty()) return messages;
  auto article = ArticleOf(form, format);
  if (!article) return platform::Fail(article.error());
  const models::OptionalText source = SourceOf(form, format);
  std::vector<AuditChange> changes;
  Error err = Commit(services.commit, ctx, actor, changes, [&](const Context& tx) {
    return WriteNewArticle(services, tx, *article, source, tagIDs, *place, changes);
  });
  RefreshSearch(services, ctx, err);
  if (err) return FailedSave(err, kURL);
  Tell(services, changes.front().objectID);
  return messages;
}

platform::Result<Messages> UpdateArticle(const ArticleServices& services, const Context& ctx,
                                         const Actor& actor, std::int64_t id,
                                         const models::ArticleForm& form, Messages messages,
                                         const std::vector<std::int64_t>& tagIDs,
                                         article_text::Format format,
                                         const std::optional<SeriesChoice>& series) {
  CheckPublishTime(form, messages);
  CheckURL(services, ctx, form, id, messages);
  auto place = PlaceOf(services, ctx, series, id, messages);
  if (!place) return platform::Fail(place.error());
  if (!messages.empty()) return messages;
  auto article = ArticleOf(form, format);
  if (!article) return platform::Fail(article.error());
  const models::OptionalText source = SourceOf(form, format);
  const std::vector<AuditChange> changes = {
      {.action = "article.edit", .objectID = article->ID, .url = article->URL}};
  Error err = Commit(services.commit, ctx, actor, changes, [&](const Context& tx) {
    return WriteEditedArticle(services, tx, id, *article, source, tagIDs, *place);
  });
  RefreshSearch(services, ctx, err);
  if (err) return FailedSave(err, kURL);
  Tell(services, id);
  return messages;
}

Error DeleteArticle(const ArticleServices& services, const Context& ctx, const Actor& actor,
                    std::int64_t id) {
  Error err =
      Commit(services.commit, ctx, actor, {{.action = "article.delete", .objectID = id, .url = {}}},
             [&](const Context& tx) {
               if (Error e = services.links.DeleteByArticleID(tx, id)) return e;
               if (Error e = services.search.Forget(tx, id)) return e;
               // The article's search row goes with it: its foreign key cascades.
               return services.articles.Delete(tx, id);
             });
  RefreshSearch(services, ctx, err);
  if (!err) Tell(services, id);
  return err;
}

}  // namespace blog::writes
