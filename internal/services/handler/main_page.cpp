#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/article.hpp"
#include "internal/services/handler/cached_page.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/public_pages.hpp"

namespace blog::handler {

platform::http::Handler MainPageHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp),
          rendered = std::make_shared<RenderedPages>()](platform::http::Context& c) {
    return RenderCached(c, sp->GetCacheService(), *rendered, "all-preview-articles", "index",
                        [&]() -> platform::Result<platform::Value> {
                          auto previews =
                              sp->GetArticleRepository().GetAllPreview(c.RequestContext());
                          if (!previews) return platform::Fail(previews.error());
                          auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
                          if (!articles) return platform::Fail(articles.error());
                          return platform::Value::Map{
                              {"headTitle", site::kTitle},
                              {"headDescription", "список статей"},
                              {"headKeywords", site::kKeywords},
                              {"pageTitle", "Список статей"},
                              {"articles", dto::ToValue(*articles)},
                              {std::string(kHeadKey), MainPageHead(sp->GetEnvService(), 1)},
                          };
                        });
  };
}

}  // namespace blog::handler
