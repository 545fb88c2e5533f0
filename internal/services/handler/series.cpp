/*
 * Builds the page data about article series: the block shown with an article that belongs to one,
 * and the page of the series itself. SeriesBlock goes from the cheapest question to the dearest,
 * and gives an empty Value as soon as the article proves to have nothing to show. SeriesHandler
 * passes the cache service a function that builds the page from the repositories. Both take their
 * articles from PublicParts, so the numbers in the block match the list on the series page.
 */
#include "internal/services/handler/series.hpp"

#include <algorithm>

#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/article.hpp"
#include "internal/services/cache/page_keys.hpp"
#include "internal/services/handler/article_text_steps.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/page_writer.hpp"

namespace blog::handler {

namespace {

using platform::Value;

Value Part(const models::SeriesPart& p) {
  return Value::Map{{"url", p.Article.URL}, {"title", p.Article.Title}};
}

std::string SeriesPath(std::string_view slug) { return "/series/" + std::string(slug); }

// Whether the article may have a place in a series. With shared parts kept, the articles that
// have one are read once per flush (every write that moves an article in or out of a series
// empties the whole cache), so that the page of an article in none asks the database nothing.
platform::Result<bool> MayBeInSeries(const IServiceProvider& sp, const platform::Context& ctx,
                                     std::int64_t articleID) {
  // Without shared parts the answer is only "perhaps": SeriesBlock then finds out from PlaceOf, at
  // the price of a query for each article page it builds.
  if (!sp.GetEnvService().IsCacheSharedParts()) return true;
  auto inSeries =
      sp.GetCacheService().SharedPart("articles-in-series", [&]() -> platform::Result<Value> {
        auto ids = sp.GetSeriesRepository().ArticlesInSeries(ctx);
        if (!ids) return platform::Fail(ids.error());
        // The map serves as a set: the ids are its keys, in decimal, and the values carry nothing.
        // The lookup below must write the id in the same way.
        Value::Map set;
        for (std::int64_t id : *ids) set.emplace(std::to_string(id), true);
        return Value(std::move(set));
      });
  // A failed read is passed on instead of being taken for "in no series", which would leave the
  // block out without a sign of trouble.
  if (!inSeries) return platform::Fail(inSeries.error());
  return inSeries->Find(std::to_string(articleID)) != nullptr;
}

}  // namespace

// Errors stand for failed reads only. An article outside any series, or not among the public parts
// of its own, is a normal case and gives an empty Value.
platform::Result<Value> SeriesBlock(const IServiceProvider& sp, const platform::Context& ctx,
                                    std::int64_t articleID) {
  auto inSeries = MayBeInSeries(sp, ctx, articleID);
  if (!inSeries) return platform::Fail(inSeries.error());
  if (!*inSeries) return Value();
  ISeriesRepository& repository = sp.GetSeriesRepository();
  auto place = repository.PlaceOf(ctx, articleID);
  if (!place) return platform::Fail(place.error());
  // Two levels are checked: the result itself says whether the read worked, and the optional
  // inside it whether the article has a place.
  if (!*place) return Value();
  auto series = repository.GetByID(ctx, (*place)->SeriesID);
  if (!series) return platform::Fail(series.error());
  auto parts = repository.PublicParts(ctx, series->ID);
  if (!parts) return platform::Fail(parts.error());
  const auto own = std::ranges::find_if(
      *parts, [&](const models::SeriesPart& p) { return p.Article.ID == articleID; });
  // The article can have a place in the series and still not be among its public parts; without a
  // position to show there is no block.
  if (own == parts->end()) return Value();
  // The index counts public parts only, not stored places, so hidden parts leave no gaps. For the
  // second of three parts it is 1: position 2, count 3, with both neighbours present.
  const std::size_t at = static_cast<std::size_t>(own - parts->begin());
  Value::List list;
  for (const models::SeriesPart& p : *parts) {
    Value::Map part{{"url", p.Article.URL}, {"title", p.Article.Title}};
    part["current"] = p.Article.ID == articleID;
    list.push_back(std::move(part));
  }
  Value::Map block{{"title", series->Title},
                   {"url", series->URL},
                   {"position", static_cast<std::int64_t>(at + 1)},
                   {"count", static_cast<std::int64_t>(parts->size())},
                   {"parts", std::move(list)}};
  // The first part gets no "prev" and the last no "next"; the keys are left out, not set to empty
  // values.
  if (at > 0) block["prev"] = Part((*parts)[at - 1]);
  if (at + 1 < parts->size()) block["next"] = Part((*parts)[at + 1]);
  return Value(std::move(block));
}

platform::http::Handler SeriesHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    const std::string_view slug = c.Param("series");
    return sp->GetCacheService().ServePage(
        c, cache::keys::Series(slug), HtmlPage("series"), [&]() -> platform::Result<Value> {
          const platform::Context& ctx = c.RequestContext();
          auto series = sp->GetSeriesRepository().GetByURL(ctx, slug);
          // Only this lookup goes through NotFoundIfNoRows. A series that exists but has no public
          // parts is not refused here and goes on with an empty list.
          if (!series) return platform::Fail(NotFoundIfNoRows(series.error()));
          auto parts = sp->GetSeriesRepository().PublicParts(ctx, series->ID);
          if (!parts) return platform::Fail(parts.error());
          std::vector<models::ArticlePreview> previews;
          // Keeps the order of the parts, so the page lists the articles as the series does.
          for (const models::SeriesPart& p : *parts) previews.push_back(p.Article);
          auto articles = mapper::ConvertArticlePreviewModelsToDTO(previews);
          if (!articles) return platform::Fail(articles.error());
          AddReadingTimes(sp->GetEnvService(), previews, *articles);
          // The address is joined directly to a path that begins with a slash, so it is expected
          // without one at its end. When it is empty, the canonical address is empty too.
          const std::string& base = sp->GetEnvService().GetSiteURL();
          Value::Map head{{"title", series->Title + " — " + std::string(site::kTitle)},
                          {"canonical", base.empty() ? "" : base + SeriesPath(series->URL)},
                          {"ogType", "website"},
                          {"ogTitle", series->Title},
                          {"ogDescription", models::TextOf(series->Description)},
                          {"twitterCard", "summary"}};
          // The feed is announced only when the site's address is set, although the link itself is
          // relative to the site.
          if (!base.empty()) {
            Value::Map feed;
            feed["title"] = std::string(site::kTitle) + " — серия " + series->Title;
            feed["href"] = SeriesPath(series->URL) + "/feed.xml";
            Value::List feeds;
            feeds.emplace_back(std::move(feed));
            head["feeds"] = std::move(feeds);
          }
          return Value(Value::Map{
              {"headTitle", site::kTitle},
              {"headDescription", "серия статей " + series->Title},
              {"headKeywords", "программирование, статьи, блог, " + series->Title},
              {"pageTitle", "Серия<br>" + series->Title},
              {"series", Value::Map{{"Title", series->Title},
                                    {"URL", series->URL},
                                    {"Description", models::TextOf(series->Description)}}},
              {"articles", dto::ToValue(*articles)},
              {std::string(kHeadKey), std::move(head)},
          });
        });
  };
}

}  // namespace blog::handler
