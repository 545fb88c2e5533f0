/*
 * Serves the paged list of articles on the main page. The page number is settled before the cache
 * is asked, because it is part of the key; RenderCached then finds the page data or builds it from
 * the previews and renders it with the "index" template.
 */
#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/article.hpp"
#include "internal/services/handler/cached_page.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/paging.hpp"
#include "internal/services/handler/public_pages.hpp"

namespace blog::handler {

platform::http::Handler MainPageHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp),
          rendered = std::make_shared<RenderedPages>()](platform::http::Context& c) {
    const std::size_t size = sp->GetEnvService().GetPageSize();
    // There are three outcomes: an error, an empty optional when the response is already complete,
    // or the page number to show.
    auto served = PageToServe(c, size);
    if (!served) return served.error();
    if (!*served) return platform::Error();  // redirected to the plain address
    const std::size_t page = **served;
    // Page 1 keeps the key of the whole list; the later pages' keys begin with "page:".
    std::string key = page == 1 ? "all-preview-articles" : "page:" + std::to_string(page);
    return RenderCached(c, sp->GetCacheService(), *rendered, std::move(key), "index",
                        [&]() -> platform::Result<platform::Value> {
                          auto previews =
                              sp->GetArticleRepository().GetAllPreview(c.RequestContext());
                          if (!previews) return platform::Fail(previews.error());
                          // The cut is made on `previews` itself and comes before the conversion,
                          // so only the articles of this page are converted; `cut` keeps the page
                          // count and the total for the pager.
                          auto cut = CutPage(*previews, page, size);
                          if (!cut) return platform::Fail(cut.error());
                          auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
                          if (!articles) return platform::Fail(articles.error());
                          platform::Value::Map data{
                              {"headTitle", site::kTitle},
                              {"headDescription", "список статей"},
                              {"headKeywords", site::kKeywords},
                              {"pageTitle", "Список статей"},
                              {"articles", dto::ToValue(*articles)},
                              {std::string(kHeadKey), MainPageHead(sp->GetEnvService(), page)},
                          };
                          // A page size of 0 means the list is not paged, so the pager key is left
                          // out.
                          if (size > 0)
                            data[std::string(kPagerKey)] = Pager("/", page, cut->pages, cut->total);
                          return data;
                        });
  };
}

}  // namespace blog::handler
