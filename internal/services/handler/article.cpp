#include "internal/mapper/article.hpp"
#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/tag.hpp"
#include "internal/platform/highlight/code_blocks.hpp"
#include "internal/services/handler/cached_page.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/public_pages.hpp"

namespace blog::handler {

namespace {
constexpr std::int64_t kSidebarArticles = 3;
}

platform::http::Handler ArticleHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp),
          rendered = std::make_shared<RenderedPages>()](platform::http::Context& c) {
    const std::string_view slug = c.Param("article");
    return RenderCached(
        c, sp->GetCacheService(), *rendered, "article" + std::string(slug), "article",
        [&]() -> platform::Result<platform::Value> {
          const platform::Context& ctx = c.RequestContext();
          auto stored = sp->GetArticleRepository().GetByURL(ctx, slug);
          if (!stored) return platform::Fail(NotFoundIfNoRows(stored.error()));
          if (!stored->IsActive) return platform::Fail(NotFound());
          auto article = mapper::ConvertArticleModelToDTO(*stored);
          if (!article) return platform::Fail(article.error());
          // Highlighted here, on a miss only: the stored text keeps its plain code blocks.
          article->Text = platform::highlight::CodeBlocks(article->Text);

          auto own = sp->GetTagRepository().GetByArticleID(ctx, stored->ID);
          if (!own) return platform::Fail(own.error());

          auto used = sp->GetTagRepository().GetAllUsed(ctx);
          if (!used) return platform::Fail(used.error());

          auto previews = sp->GetArticleRepository().GetLatestPreview(ctx, kSidebarArticles);
          if (!previews) return platform::Fail(previews.error());
          auto sidebar = mapper::ConvertArticlePreviewModelsToDTO(*previews);
          if (!sidebar) return platform::Fail(sidebar.error());

          return platform::Value::Map{
              {"headTitle", site::kTitle},
              {"headDescription", article->MetaDescription},
              {"headKeywords", article->MetaKeywords},
              {"pageTitle", "Статья<br>" + article->Title},
              {"article", dto::ToValue(*article)},
              {"sidebarArticles", dto::ToValue(*sidebar)},
              {"sidebarTags", dto::ToValue(mapper::ConvertTagModelsToDTO(*used))},
              {"articleTags", dto::ToValue(mapper::ConvertTagModelsToDTO(*own))},
              {std::string(kHeadKey), ArticlePageHead(sp->GetEnvService(), *stored, *own)},
          };
        });
  };
}

}  // namespace blog::handler
