/*
 * Builds the public page of one article. ArticleHandler answers through the page cache; when page
 * data has to be built, it looks the article up by slug, refuses one that is not public, and hands
 * it with its tags to ArticlePageData. That function passes view.Text through a chain of text
 * steps whose order matters, adds the sidebar parts shared between pages, and makes the page head
 * separately from `article`. A failed read ends the build with its error, so half-filled page data
 * is never returned. Optional blocks such as the series or the table of contents are left out of
 * the map when there is nothing to show.
 */
#include "internal/mapper/article.hpp"
#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/tag.hpp"
#include "internal/platform/highlight/code_blocks.hpp"
#include "internal/services/cache/page_keys.hpp"
#include "internal/services/handler/article_page.hpp"
#include "internal/services/handler/article_tags.hpp"
#include "internal/services/handler/article_text_steps.hpp"
#include "internal/services/handler/cover_crop_head.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/page_writer.hpp"
#include "internal/services/handler/public_pages.hpp"
#include "internal/services/handler/reader_visibility.hpp"
#include "internal/services/handler/responsive_pictures.hpp"
#include "internal/services/handler/series.hpp"

namespace blog::handler {

namespace {
constexpr std::int64_t kSidebarArticles = 3;
}

platform::Result<platform::Value::Map> ArticlePageData(
    const IServiceProvider& sp, const platform::Context& ctx, const models::Article& article,
    dto::ArticleDTO view, const std::vector<models::Tag>& own, IArticleReplies* replies) {
  const IEnv& env = sp.GetEnvService();
  // Counted before the steps below change characters or add markup, so the minutes depend on the
  // incoming text alone.
  const std::optional<std::size_t> readingMinutes = ReadingMinutes(env, view.Text);
  SetTypography(env, view.Text);
  // Runs after typography, so the table of contents is made from the same typeset text that the
  // headings show.
  const std::string toc = LinkHeadings(env, view.Text);
  auto series = SeriesBlock(sp, ctx, article.ID);
  if (!series) return platform::Fail(series.error());
  // Highlighted while the page data is built: the stored text keeps its plain code blocks.
  view.Text = platform::highlight::CodeBlocks(view.Text);
  // The media library's pictures get their sizes and copies here, never on a hit.
  auto pictures = ArticlePicturesOf(sp.GetMediaRepository(), ctx, std::move(view.Text), view.Image);
  if (!pictures) return platform::Fail(pictures.error());
  // The pictures step took view.Text by move, so the finished text has to be put back before view
  // becomes page data.
  view.Text = std::move(pictures->text);
  ArticleReplies answered;
  // A failure to read the replies fails the page instead of showing it without them.
  if (replies != nullptr) {
    auto found = replies->RepliesOf(ctx, article.ID);
    if (!found) return platform::Fail(found.error());
    answered = std::move(*found);
  }
  platform::Value head =
      ArticlePageHead(sp.GetEnvService(), article, own, std::move(answered.structured));
  // Only a cover with a crop changes the head; otherwise it stays as ArticlePageHead made it.
  if (pictures->crop) head = WithCoverCrop(sp.GetEnvService(), head, *pictures->crop);

  // The key names no article, so pages of different articles share this value and the builder must
  // not depend on the current one.
  auto sidebarTags =
      sp.GetCacheService().SharedPart("tags-in-use", [&]() -> platform::Result<platform::Value> {
        auto used = sp.GetTagRepository().GetAllInUse(ctx);
        if (!used) return platform::Fail(used.error());
        return dto::ToValue(mapper::ConvertTagModelsToDTO(*used));
      });
  if (!sidebarTags) return platform::Fail(sidebarTags.error());

  // The count is not part of the key: if it ever varied from page to page, the key would have to
  // carry it too.
  auto sidebarArticles = sp.GetCacheService().SharedPart(
      "latest-previews", [&]() -> platform::Result<platform::Value> {
        auto previews = sp.GetArticleRepository().GetLatestPreview(ctx, kSidebarArticles);
        if (!previews) return platform::Fail(previews.error());
        auto sidebar = mapper::ConvertArticlePreviewModelsToDTO(*previews);
        if (!sidebar) return platform::Fail(sidebar.error());
        return dto::ToValue(*sidebar);
      });
  if (!sidebarArticles) return platform::Fail(sidebarArticles.error());

  platform::Value::Map data{
      {"headTitle", site::kTitle},
      {"headDescription", view.MetaDescription},
      {"headKeywords", view.MetaKeywords},
      {"pageTitle", "Статья<br>" + view.Title},
      {"sidebarArticles", std::move(*sidebarArticles)},
      {"sidebarTags", std::move(*sidebarTags)},
      {"articleTags", dto::ToValue(mapper::ConvertTagModelsToDTO(own))},
      {std::string(kHeadKey), std::move(head)},
      {"cover", std::move(pictures->cover)},
  };
  // Moved from only here, because the map above still reads the title, description and keywords
  // from view.
  data.emplace("article", dto::ToValue(std::move(view)));
  if (!toc.empty()) data["toc"] = platform::Value::Html(toc);
  if (!series->IsNull()) data["series"] = std::move(*series);
  // Needs the head already in data, since the reading time also goes into the head's structured
  // data.
  AddReadingTime(data, readingMinutes);
  // RELATED_ARTICLES: drawn from the search index now, so that a cached page costs nothing.
  if (const std::size_t n = sp.GetEnvService().GetRelatedArticles(); n > 0) {
    // A setting of 0 skips the search, and the page data then has no "relatedArticles" key.
    auto similar = sp.GetSearchService().Related(ctx, article.ID, static_cast<std::int64_t>(n));
    if (!similar) return platform::Fail(similar.error());
    std::vector<models::ArticlePreview> previews;
    for (const models::Article& a : *similar) {
      previews.push_back({.ID = a.ID,
                          .URL = a.URL,
                          .Title = a.Title,
                          .PublishTime = a.PublishTime,
                          .PreviewText = a.PreviewText,
                          .Image = a.Image,
                          .ReadingMinutes = {}});
    }
    auto related = mapper::ConvertArticlePreviewModelsToDTO(previews);
    if (!related) return platform::Fail(related.error());
    data.emplace("relatedArticles", dto::ToValue(*related));
  }
  if (!answered.page.IsNull()) data["fediverse"] = std::move(answered.page);
  return data;
}

// The handler shares ownership of the service provider but keeps `replies` as a plain pointer, so
// that object must outlive the handler. A null pointer gives pages without the fediverse block.
platform::http::Handler ArticleHandler(std::shared_ptr<const IServiceProvider> sp,
                                       IArticleReplies* replies) {
  return [sp = std::move(sp), replies](platform::http::Context& c) {
    const std::string_view slug = c.Param("article");
    return sp->GetCacheService().ServePage(
        c, cache::keys::Article(slug), HtmlPage("article"),
        [&]() -> platform::Result<platform::Value> {
          const platform::Context& ctx = c.RequestContext();
          auto stored = sp->GetArticleRepository().GetByURL(ctx, slug);
          if (!stored) return platform::Fail(NotFoundIfNoRows(stored.error()));
          // An article that is not public gets the same not-found answer as an unknown slug, so
          // the response does not reveal that it exists.
          if (!ReaderVisibility(*sp).IsPublic(stored->IsActive, stored->PublishTime))
            return platform::Fail(NotFound());
          models::Article article = mapper::WithShowableText(std::move(*stored));
          auto view = mapper::TakeShowableArticleView(article);
          if (!view) return platform::Fail(view.error());
          auto own = ArticleTags(*sp, ctx, article.ID);
          if (!own) return platform::Fail(own.error());
          auto data = ArticlePageData(*sp, ctx, article, std::move(*view),
                                      mapper::WithShowableText(std::move(*own)), replies);
          if (!data) return platform::Fail(data.error());
          return platform::Value(std::move(*data));
        });
  };
}

}  // namespace blog::handler
