/*
 * Lists the saved revisions of an article and shows one of them against the current text.
 * RevisionHandler loads the article, the revision, the Markdown source, the tags and the series,
 * then passes a line diff and a list of form fields to the template. Restoring writes nothing
 * here: the fields are what the edit form would post, so the ordinary save does the work. A field
 * added to the article form therefore has to be added to RestoreFields too, or a restore will post
 * without it.
 */
#include "internal/services/handler/admin/revision.hpp"

#include <algorithm>
#include <string>

#include "internal/helpers/article_text/article_text.hpp"
#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/line_diff/line_diff.hpp"
#include "internal/models/optional_text.hpp"
#include "internal/platform/text/integer.hpp"
#include "internal/services/handler/admin/form_page.hpp"
#include "internal/services/handler/errors.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

// The names are keys for the template. Same leaves the switch and shares the final return, so that
// every path returns a value.
std::string_view ChangeName(line_diff::Change change) {
  switch (change) {
    case line_diff::Change::Removed:
      return "removed";
    case line_diff::Change::Added:
      return "added";
    case line_diff::Change::Skipped:
      return "skipped";
    case line_diff::Change::Same:
      break;
  }
  return "same";
}

// The order of the arguments sets the direction: text found only in the revision is "removed",
// text found only in the current article "added".
Value DiffValue(std::string_view before, std::string_view after) {
  Value::List lines;
  for (const line_diff::Line& line : line_diff::Diff(before, after)) {
    lines.push_back(Value::Map{{"change", ChangeName(line.change)},
                               {"text", line.text},
                               {"skipped", static_cast<std::int64_t>(line.skipped)}});
  }
  return lines;
}

// The fields the article form posts, with the revision's values.
Value RestoreFields(const models::Revision& revision, const std::vector<models::Tag>& existing,
                    const std::vector<models::Series>& series) {
  const models::Article& a = revision.Stored;
  // Stays empty when the stored time cannot be parsed; the field below then carries the stored
  // text unchanged.
  auto day = datetime::ParseDateTime(a.PublishTime);
  Value::List fields;
  const auto add = [&fields](std::string_view name, std::string_view value) {
    fields.push_back(Value::Map{{"name", name}, {"value", value}});
  };
  add("title", a.Title);
  add("url", a.URL);
  // Format and text have to be chosen by the same test, or the save would read HTML as Markdown or
  // the reverse.
  add("format", revision.Markdown ? "markdown" : "html");
  add("text", revision.Markdown ? *revision.Markdown : a.Text);
  add("preview_text", models::TextOf(a.PreviewText));
  add("publish_time", day ? datetime::FormatDateForm(*day) : a.PublishTime);
  // Posted only when set, as a browser does with a checkbox; leaving it out stands for an inactive
  // article.
  if (a.IsActive) add("is_active", "on");
  add("image", models::TextOf(a.Image));
  add("meta_keywords", models::TextOf(a.MetaKeywords));
  add("meta_description", models::TextOf(a.MetaDescription));
  for (const models::Tag& tag : existing) {
    // Walks the existing tags and not the revision's ids, so a tag deleted since is left out. A
    // revision with tags 2 and 5, where 5 is gone, posts only 2.
    if (std::ranges::find(revision.TagIDs, tag.ID) != revision.TagIDs.end())
      add("tag", std::to_string(tag.ID));
  }
  // Its place in a series, while that series exists; else out of any.
  const bool inSeries = revision.Place && std::ranges::any_of(series, [&](const models::Series& s) {
                          return s.ID == revision.Place->SeriesID;
                        });
  // Sent in both cases, so an article outside any series posts the two fields below as empty
  // rather than not at all.
  add("series_form", "1");
  // Place is read only when inSeries holds, which already implies that it is set.
  add("series", inSeries ? std::to_string(revision.Place->SeriesID) : "");
  add("series_position", inSeries ? std::to_string(revision.Place->Position) : "");
  add("action", "save");
  return fields;
}

}  // namespace

// The repository's order is kept as it comes. A failed read is passed to the caller, and an
// article without revisions gives an empty list.
platform::Result<Value> RevisionList(const ArticlePages& pages, const platform::Context& ctx,
                                     std::int64_t id) {
  auto revisions = pages.writes.revisions.List(ctx, id);
  if (!revisions) return platform::Fail(revisions.error());
  Value::List list;
  for (const models::RevisionSummary& r : *revisions) {
    list.push_back(Value::Map{{"ID", r.ID}, {"SavedAt", r.SavedAt}, {"Title", r.Title}});
  }
  return Value(std::move(list));
}

http::Handler RevisionHandler(const ArticlePages& pages) {
  return [pages](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    const std::int64_t id = RouteID(c);
    // Like RouteID, falls back to 0 when the parameter does not parse.
    const std::int64_t revisionID = platform::text::ParseInt64(c.Param("revision")).value_or(0);
    // Comes first, so a missing article is answered before anything about its revisions is read.
    auto current = pages.writes.articles.GetByID(ctx, id);
    if (!current) return NotFoundIfNoRows(current.error());
    auto revision = pages.writes.revisions.Get(ctx, id, revisionID);
    if (!revision) return NotFoundIfNoRows(revision.error());
    auto source = pages.writes.markdown.Get(ctx, id);
    // Two levels: the outer result fails when the read fails, while an empty inner value means the
    // article has no Markdown source and its stored text is used.
    if (!source) return source.error();
    auto tags = pages.writes.tags.GetAll(ctx);
    if (!tags) return tags.error();
    auto series = pages.writes.series.GetAll(ctx);
    if (!series) return series.error();

    // Each side falls back to its stored text on its own. Both are references into objects held
    // above, which live until the page is rendered.
    const std::string& before = revision->Markdown ? *revision->Markdown : revision->Stored.Text;
    const std::string& after = *source ? **source : current->Text;
    return c.Render("admin/article_revision",
                    Value::Map{
                        {"articleID", id},
                        {"articleTitle", current->Title},
                        {"savedAt", revision->SavedAt},
                        {"title", revision->Stored.Title},
                        {"diff", DiffValue(before, after)},
                        {"fields", RestoreFields(*revision, *tags, *series)},
                        {"section", "article"},
                    },
                    "admin/_layout");
  };
}

}  // namespace blog::handler::admin
