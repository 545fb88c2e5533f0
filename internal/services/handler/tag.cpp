#include "internal/mapper/tag.hpp"
#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/article.hpp"
#include "internal/services/handler/cached_page.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/public_pages.hpp"

namespace blog::handler {

platform::http::Handler TagHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp),
          rendered = std::make_shared<RenderedPages>()](platform::http::Context& c) {
    const std::string_view slug = c.Param("tag");
    return RenderCached(
        c, sp->GetCacheService(), *rendered, "tag" + std::string(slug), "tag",
        [&]() -> platform::Result<platform::Value> {
          auto tag = sp->GetTagRepository().GetByURL(c.RequestContext(), slug);
          if (!tag) return platform::Fail(NotFoundIfNoRows(tag.error()));
          auto previews = sp->GetArticleRepository().GetPreviewByTagID(c.RequestContext(), tag->ID);
          if (!previews) return platform::Fail(previews.error());
          auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
          if (!articles) return platform::Fail(articles.error());
          const std::string& name = tag->Name;
          return platform::Value::Map{
              {"headTitle", site::kTitle},
              {"headDescription", "статьи с тегом " + name},
              {"headKeywords", "программирование, статьи, блог, " + name},
              {"pageTitle", "Тег<br>" + name},
              {"articles", dto::ToValue(*articles)},
              // The name apart from the markup of "pageTitle", for the template to print safely.
              {"tag", dto::ToValue(mapper::ConvertTagModelsToDTO({*tag}).front())},
              {std::string(kHeadKey), TagPageHead(sp->GetEnvService(), *tag, 1)},
          };
        });
  };
}

}  // namespace blog::handler
