/*
 * Serves the article list as a handler that settles the page number first and then hands ServePage
 * a cache key, an HTML writer and a function that builds the page data. The page number is part of
 * the key, so each page is stored apart. A failure while building is returned as the function's
 * error instead of data.
 */
#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/article.hpp"
#include "internal/services/cache/page_keys.hpp"
#include "internal/services/handler/article_text_steps.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/page_writer.hpp"
#include "internal/services/handler/paging.hpp"
#include "internal/services/handler/public_pages.hpp"

namespace blog::handler {

platform::http::Handler MainPageHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    const std::size_t size = sp->GetEnvService().GetPageSize();
    // Three outcomes: an error, an empty optional when the answer is already written, or the page
    // to show.
    auto served = PageToServe(c, size);
    if (!served) return served.error();
    if (!*served) return platform::Error();  // redirected to the plain address
    const std::size_t page = **served;
    return sp->GetCacheService().ServePage(
        c, cache::keys::MainPage(page), HtmlPage("index"),
        [&]() -> platform::Result<platform::Value> {
          auto previews = sp->GetArticleRepository().GetAllPreview(c.RequestContext());
          if (!previews) return platform::Fail(previews.error());
          // Cutting in place before the conversion limits the later steps to one page. With 25
          // previews and a size of 10, page 3 keeps items 20 to 24 and page 4 is not found.
          auto cut = CutPage(*previews, page, size);
          if (!cut) return platform::Fail(cut.error());
          auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
          if (!articles) return platform::Fail(articles.error());
          AddReadingTimes(sp->GetEnvService(), *previews, *articles);
          platform::Value::Map data{
              {"headTitle", site::kTitle},
              {"headDescription", "список статей"},
              {"headKeywords", site::kKeywords},
              {"pageTitle", "Список статей"},
              {"articles", dto::ToValue(*articles)},
              {std::string(kHeadKey), MainPageHead(sp->GetEnvService(), page)},
          };
          // A size of 0 puts all articles on one page, so there is nothing to link to.
          if (size > 0) data[std::string(kPagerKey)] = Pager("/", page, cut->pages, cut->total);
          return data;
        });
  };
}

}  // namespace blog::handler
