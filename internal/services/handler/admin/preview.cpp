/*
 * Renders the public article page from a posted form without saving it. The form is decoded, its
 * text turned into the HTML that would be stored, and the date and tags brought into the shape the
 * database would return; ArticlePageData then builds the same data as for a stored article. Two
 * additions mark the result: the preview flag, and the planned time when the article is scheduled.
 * The rules of the add and edit forms are not run here, so helpers have to cope with unfinished
 * input.
 */
#include "internal/services/handler/admin/preview.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "internal/helpers/article_text/article_text.hpp"
#include "internal/helpers/datetime/datetime.hpp"
#include "internal/mapper/article.hpp"
#include "internal/models/form_schema.hpp"
#include "internal/platform/form/first_value.hpp"
#include "internal/services/handler/article_page.hpp"
#include "internal/services/handler/reader_visibility.hpp"

namespace blog::handler::admin {

namespace {

namespace http = platform::http;

// The posted date ("2021-03-05") in words, or as posted when it is no date.
std::string DateInWords(const std::string& posted) {
  // Goes through the stored form first, so that the preview reads the date the same way as a saved
  // article.
  auto day = datetime::ParseDateTime(datetime::StoredPublishTime(posted));
  return day ? datetime::FormatDateStr(*day) : posted;
}

// The stored tags whose ids the form posts, in the repository's order.
platform::Result<std::vector<models::Tag>> PostedTags(const IServiceProvider& sp,
                                                      const platform::Context& ctx,
                                                      const models::ArticleForm& form) {
  auto all = sp.GetTagRepository().GetAll(ctx);
  if (!all) return all;
  std::vector<models::Tag> chosen;
  for (models::Tag& tag : *all) {
    // Ids are compared as text, so "7" finds tag 7 but "07" does not. An item that matches no tag
    // is dropped, where ReadTagIDs would fail on one that is no number.
    if (std::ranges::find(form.Tags, std::to_string(tag.ID)) != form.Tags.end())
      chosen.push_back(std::move(tag));
  }
  return chosen;
}

}  // namespace

http::Handler ArticlePreviewHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](http::Context& c) -> platform::Error {
    models::ArticleForm form;
    if (platform::Error err = models::DecodeForm(c.Header("Content-Type"), c.Body(), form))
      return err;
    // The format is read from the request by name, apart from the decoded form.
    const article_text::Format format = article_text::ParseFormat(
        platform::form::FirstValue(c.RawQuery(), c.Header("Content-Type"), c.Body(), "format"));
    auto html = article_text::StoredHTML(form.Text, format);
    if (!html) return html.error();

    // The article as it would be stored, the date as the database would read it.
    models::Article article = mapper::ConvertArticleFormToModel(form);
    // Replaces what the conversion took from the form, so it has to come after it; the DTO below
    // copies this HTML and not the posted text.
    article.Text = std::move(*html);
    article.PublishTime = datetime::StoredPublishTime(form.PublishTime);
    auto own = PostedTags(*sp, c.RequestContext(), form);
    if (!own) return own.error();
    // The date goes in twice: the model carries the stored form for the code that compares times,
    // the DTO the words shown to the reader.
    auto data = ArticlePageData(*sp, c.RequestContext(), article,
                                dto::ArticleDTO{
                                    .ID = form.ID,
                                    .URL = form.URL,
                                    .Title = form.Title,
                                    .PublishTime = DateInWords(form.PublishTime),
                                    .Text = article.Text,
                                    .Image = form.Image,
                                    .MetaKeywords = form.MetaKeywords,
                                    .MetaDescription = form.MetaDescription,
                                },
                                *own);
    if (!data) return data.error();
    (*data)["preview"] = true;
    // Set only for an article that is active but not yet due. The template receives the day in
    // words and the time: cutting 11 characters from a text like "2021-03-05T09:30" removes the
    // date and its separator and leaves "09:30".
    if (ReaderVisibility(*sp).IsScheduled(form.IsActive, article.PublishTime))
      (*data)["scheduledFor"] = DateInWords(form.PublishTime) + ", " +
                                datetime::FormatDateTimeForm(article.PublishTime).substr(11);
    return c.Render("article", *data, "_layout");
  };
}

}  // namespace blog::handler::admin
