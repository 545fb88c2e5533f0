/*
 * Builds the admin handlers that list, add, edit and delete articles. Each factory returns a
 * lambda with its own copy of `pages`. Adding and editing share one path: the posted form is
 * decoded and checked, its tag ids are read, and a write sequence passed in as a callback saves
 * it. That path returns messages for the user apart from errors: an empty set means saved, a
 * filled one shows the form again with what was posted. The lists a form offers are read only when
 * a form is about to be shown.
 */
#include "internal/services/handler/admin/article.hpp"

#include <functional>

#include "internal/dto/values.hpp"
#include "internal/helpers/article_text/article_text.hpp"
#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/visibility/visibility.hpp"
#include "internal/mapper/article.hpp"
#include "internal/mapper/media.hpp"
#include "internal/mapper/tag.hpp"
#include "internal/models/form_values.hpp"
#include "internal/platform/form/first_value.hpp"
#include "internal/services/handler/admin/actor.hpp"
#include "internal/services/handler/admin/form_page.hpp"
#include "internal/services/handler/admin/revision.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/writes/article.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;
using platform::Error;
using platform::Value;

// What the form offers to choose from: every tag, and the pictures of the media library for
// the image field.
struct Choices {
  Value tags;
  Value media;
  // A list of maps, each with the ID and Title of one series.
  Value series;
};

// Adding and editing render the same template through here. Adding leaves `revisions` at its empty
// default and passes false for `showApply`; editing fills in both.
Error RenderForm(http::Context& c, Value form, const Messages& errors, Choices choices,
                 article_text::Format format, std::string_view title, bool showApply,
                 bool scheduling, Value seriesChoice, Value revisions = {}) {
  return c.Render("admin/article_edit",
                  Value::Map{
                      {"form", std::move(form)},
                      {"errors", ToValue(errors)},
                      {"tags", std::move(choices.tags)},
                      {"media", std::move(choices.media)},
                      {"format", article_text::FormatName(format)},
                      {"section", "article"},
                      {"title", title},
                      {"show_apply", showApply},
                      {"revisions", std::move(revisions)},
                      {"scheduling", scheduling},
                      {"series", std::move(choices.series)},
                      {"seriesChoice", std::move(seriesChoice)},
                  },
                  "admin/_layout");
}

// Runs three reads in turn and gives up at the first that fails, so a form is not shown with part
// of its choices.
platform::Result<Choices> FormChoices(const ArticlePages& pages, const platform::Context& ctx) {
  auto tags = pages.writes.tags.GetAll(ctx);
  if (!tags) return platform::Fail(tags.error());
  auto media = pages.media.GetAll(ctx);
  if (!media) return platform::Fail(media.error());
  auto series = pages.writes.series.GetAll(ctx);
  if (!series) return platform::Fail(series.error());
  Value::List seriesList;
  // The ID is turned into text, the same type the chosen series has in SeriesChoiceValue.
  for (const models::Series& s : *series)
    seriesList.push_back(Value::Map{{"ID", std::to_string(s.ID)}, {"Title", s.Title}});
  return Choices{dto::ToValue(mapper::ConvertTagModelsToDTO(*tags)),
                 dto::ToValue(mapper::ConvertMediaModelsToDTO(*media)), std::move(seriesList)};
}

// The posted choice between HTML and Markdown; an extra form value beside the article form.
article_text::Format PostedFormat(const http::Context& c) {
  return article_text::ParseFormat(
      platform::form::FirstValue(c.RawQuery(), c.Header("Content-Type"), c.Body(), "format"));
}

// The posted series and part, when the form had the choice.
std::optional<writes::SeriesChoice> PostedSeries(const http::Context& c) {
  const auto posted = [&c](std::string_view name) {
    return platform::form::FirstValue(c.RawQuery(), c.Header("Content-Type"), c.Body(), name);
  };
  // The marker tells a form without the series fields (nullopt) from one where they were left
  // blank (a choice holding empty strings). EditArticleHandler relies on the difference when it
  // shows the form again.
  if (posted("series_form") != "1") return std::nullopt;
  return writes::SeriesChoice{.series = posted("series"), .position = posted("series_position")};
}

// Without a choice both keys are still there, with empty text, so the template gets the same shape
// either way.
Value SeriesChoiceValue(const std::optional<writes::SeriesChoice>& choice) {
  if (!choice) return Value::Map{{"series", ""}, {"position", ""}};
  return Value::Map{{"series", choice->series}, {"position", choice->position}};
}

// The stored place of the article, as the form shows it.
platform::Result<Value> StoredSeriesChoice(const ArticlePages& pages, const platform::Context& ctx,
                                           std::int64_t id) {
  // Two layers to unwrap: the outer result fails when the read fails, the inner value is empty
  // when the article belongs to no series.
  auto place = pages.writes.series.PlaceOf(ctx, id);
  if (!place) return platform::Fail(place.error());
  if (!*place) return SeriesChoiceValue(std::nullopt);
  // Numbers become text to match what a form posts: series 3, position 2 gives "3" and "2".
  return SeriesChoiceValue(writes::SeriesChoice{.series = std::to_string((*place)->SeriesID),
                                                .position = std::to_string((*place)->Position)});
}

using Save = std::function<platform::Result<Messages>(Messages, const std::vector<std::int64_t>&)>;

// Decodes the posted form, applies its field rules, reads its tag ids and hands all of it to
// the write sequence `save`. The result is the messages to show; empty when it was saved.
platform::Result<Messages> PostArticle(http::Context& c, FormCheck& check,
                                       models::ArticleForm& form, const Save& save) {
  // Only an error ends the work here. Messages from broken field rules do not: they travel on to
  // `save` together with the tag ids, and what `save` returns is what the handler acts on.
  auto messages = check.DecodeAndValidate(c, form);
  if (!messages) return messages;
  auto ids = ReadTagIDs(form);
  if (!ids) return platform::Fail(ids.error());
  return save(std::move(*messages), *ids);
}

// With scheduled publishing the form takes the time of day too.
bool Scheduling(const ArticlePages& pages) {
  return pages.writes.commit.env.IsScheduledPublishingEnabled();
}

// The ids (as text) of the articles that are active but whose time is still ahead.
Value ScheduledIDs(const ArticlePages& pages, const std::vector<models::Article>& articles) {
  // One Visibility serves the whole list, so each article is judged with the same setting and
  // clock.
  const visibility::Visibility visible(Scheduling(pages), pages.clock);
  Value::Map scheduled;
  for (const models::Article& a : articles) {
    // Only scheduled articles get an entry, and a missing key means not scheduled: of articles 4
    // and 7 with only 7 still ahead, the map is {"7": true}.
    if (visible.IsScheduled(a.IsActive, a.PublishTime)) scheduled[std::to_string(a.ID)] = true;
  }
  return scheduled;
}

}  // namespace

// The stored models are kept beside their converted form because ScheduledIDs works on the models'
// own publish time, not on the converted one.
http::Handler ArticleHandler(const ArticlePages& pages) {
  return [pages](http::Context& c) -> Error {
    auto stored = pages.writes.articles.GetAll(c.RequestContext());
    if (!stored) return stored.error();
    auto articles = mapper::ConvertArticleModelsToDTO(*stored);
    if (!articles) return articles.error();
    return c.Render("admin/article",
                    Value::Map{{"articles", dto::ToValue(*articles)},
                               {"section", "article"},
                               {"scheduled", ScheduledIDs(pages, *stored)}},
                    "admin/_layout");
  };
}

http::Handler AddArticleHandler(const ArticlePages& pages) {
  return [pages](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    auto check = FormCheck::Make();
    if (!check) return check.error();
    // These defaults are what a first visit shows: an empty form, HTML, no series. A POST
    // overwrites them, so a rejected form comes back with the posted values, format and series.
    Messages errors;
    models::ArticleForm form;
    article_text::Format format = article_text::Format::HTML;
    std::optional<writes::SeriesChoice> series;
    if (c.Method() == "POST") {
      format = PostedFormat(c);
      series = PostedSeries(c);
      // The callback captures `form` by reference. PostArticle decodes into it before calling
      // back, so AddArticle sees the posted values; a copy captured here would still be empty.
      auto posted = PostArticle(c, *check, form, [&](Messages m, const auto& ids) {
        return writes::AddArticle(pages.writes, ctx, ActorOf(c), form, std::move(m), ids, format,
                                  series);
      });
      if (!posted) return posted.error();
      // No messages means the article was saved. The redirect makes the browser load the list, so
      // a reload does not post the form again.
      if (posted->empty()) {
        c.Redirect("/admin");
        return {};
      }
      errors = std::move(*posted);
    }
    // Read only for a form shown: every tag and picture, which a save that succeeds never needs.
    auto choices = FormChoices(pages, ctx);
    if (!choices) return choices.error();
    return RenderForm(c, models::ToValue(form), errors, std::move(*choices), format,
                      "Добавление статьи", false, Scheduling(pages), SeriesChoiceValue(series));
  };
}

// Shows the stored article on GET and saves the posted form on POST, then renders the same page
// unless the save ends in a redirect. Both methods fill `formValue`, `seriesChoice` and `format`,
// which the shared rendering at the end uses.
http::Handler EditArticleHandler(const ArticlePages& pages) {
  return [pages](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    auto check = FormCheck::Make();
    if (!check) return check.error();
    Messages errors;
    const std::int64_t id = RouteID(c);

    // Loaded for a POST as well, so an id without an article ends the request before anything is
    // written.
    auto stored = pages.writes.articles.GetByID(ctx, id);
    if (!stored) return NotFoundIfNoRows(stored.error());

    Value formValue;
    Value seriesChoice;
    article_text::Format format = article_text::Format::HTML;
    if (c.Method() == "GET") {
      auto place = StoredSeriesChoice(pages, ctx, id);
      if (!place) return place.error();
      seriesChoice = std::move(*place);
      auto linked = pages.writes.tags.GetByArticleID(ctx, id);
      if (!linked) return linked.error();
      auto form = mapper::ConvertArticleModelToForm(*stored, *linked);
      if (!form) return form.error();
      // Replaces the publish time the mapper put in the form, since with scheduling the field
      // carries a time of day as well.
      if (Scheduling(pages)) form->PublishTime = datetime::FormatDateTimeForm(stored->PublishTime);
      auto source = pages.writes.markdown.Get(ctx, id);
      if (!source) return source.error();
      // The outer result was checked above; the inner value is empty for an article without a
      // Markdown source, which then keeps the mapper's text and the HTML format.
      if (*source) {  // written in Markdown: the author edits the source, not its HTML
        form->Text = std::move(**source);
        format = article_text::Format::Markdown;
      }
      formValue = models::ToValue(*form);
    } else if (c.Method() == "POST") {
      models::ArticleForm form;
      form.ID = id;
      format = PostedFormat(c);
      const std::optional<writes::SeriesChoice> series = PostedSeries(c);
      // As when adding, `form` is captured by reference and filled before this runs. The id from
      // the route goes along as an argument of its own.
      auto posted = PostArticle(c, *check, form, [&](Messages m, const auto& ids) {
        return writes::UpdateArticle(pages.writes, ctx, ActorOf(c), id, form, std::move(m), ids,
                                     format, series);
      });
      if (!posted) return posted.error();
      if (posted->empty()) {
        std::string action =
            platform::form::FirstValue(c.RawQuery(), c.Header("Content-Type"), c.Body(), "action");
        // Only a missing action or "save" leaves the page. After a successful save with another
        // value, such as "apply", control falls through and the form is shown again with no
        // messages.
        if (action.empty() || action == "save") {
          c.Redirect("/admin");
          return {};
        }
      }
      errors = std::move(*posted);
      formValue = models::ToValue(form);
      // A posted choice is shown as it was sent, even if it was rejected. When the form had no
      // series fields, the stored place is read instead, so the page does not show the article as
      // outside its series.
      if (series) {
        seriesChoice = SeriesChoiceValue(series);
      } else {
        auto place = StoredSeriesChoice(pages, ctx, id);
        if (!place) return place.error();
        seriesChoice = std::move(*place);
      }
    }
    auto choices = FormChoices(pages, ctx);
    if (!choices) return choices.error();
    // Read after the write, so a page that stays open after a save lists the revisions as they now
    // stand.
    auto revisions = RevisionList(pages, ctx, id);
    if (!revisions) return revisions.error();
    return RenderForm(c, std::move(formValue), errors, std::move(*choices), format,
                      "Редактирование статьи", true, Scheduling(pages), std::move(seriesChoice),
                      std::move(*revisions));
  };
}

// Deletes on POST only; another method gets a confirmation page, so merely opening the address
// removes nothing.
http::Handler DeleteArticleHandler(const ArticlePages& pages) {
  return [pages](http::Context& c) -> Error {
    const platform::Context& ctx = c.RequestContext();
    const std::int64_t id = RouteID(c);
    // Needed on both paths: it supplies the title for the confirmation, and a failed lookup stops
    // a POST before the delete.
    auto stored = pages.writes.articles.GetByID(ctx, id);
    if (!stored) return stored.error();

    if (c.Method() == "POST") {
      // An Error that tests true is a failure; it is returned before the redirect, so the list
      // page is reached only after a delete that succeeded.
      if (Error err = writes::DeleteArticle(pages.writes, ctx, ActorOf(c), id)) return err;
      c.Redirect("/admin");
      return {};
    }
    return c.Render("admin/article_delete",
                    Value::Map{{"article", stored->Title}, {"section", "article"}},
                    "admin/_layout");
  };
}

}  // namespace blog::handler::admin
