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
    PageRequest request;
    if (size > 0) {
      auto asked = RequestedPage(c.RawQuery());
      if (!asked) return NotFound();
      if (asked->named && asked->page == 1) {
        c.Redirect(c.RawPath());
        return platform::Error();
      }
      request = *asked;
    }
    const std::size_t page = request.page;
    // Page 1 keeps the key of the whole list; the later pages' keys begin with "page:".
    std::string key = page == 1 ? "all-preview-articles" : "page:" + std::to_string(page);
    return RenderCached(c, sp->GetCacheService(), *rendered, std::move(key), "index",
                        [&]() -> platform::Result<platform::Value> {
                          auto previews =
                              sp->GetArticleRepository().GetAllPreview(c.RequestContext());
                          if (!previews) return platform::Fail(previews.error());
                          const std::size_t total = previews->size();
                          const std::size_t pages = size > 0 ? PageCount(total, size) : 1;
                          if (page > pages) return platform::Fail(NotFound());
                          if (size > 0) KeepPage(*previews, page, size);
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
                          if (size > 0)
                            data[std::string(kPagerKey)] = Pager("/", page, pages, total);
                          return data;
                        });
  };
}

}  // namespace blog::handler
