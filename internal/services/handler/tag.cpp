/*
 * Serves the page of one tag, a slice of its articles at a time, through the page cache. The
 * handler settles the page number first, since it is part of the cache key. The builder given to
 * ServePage then reads the tag and its article previews, cuts them to the page and fills the
 * template's data. A failed read, cut or conversion is returned in place of the data.
 */
#include "internal/mapper/tag.hpp"
#include "internal/dto/values.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/mapper/article.hpp"
#include "internal/services/cache/page_keys.hpp"
#include "internal/services/handler/addresses.hpp"
#include "internal/services/handler/article_text_steps.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/page_writer.hpp"
#include "internal/services/handler/paging.hpp"
#include "internal/services/handler/public_pages.hpp"

namespace blog::handler {

platform::http::Handler TagHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    const std::string_view slug = c.Param("tag");
    const std::size_t size = sp->GetEnvService().GetPageSize();
    // Three outcomes: an error, an empty value when the reply is already a redirect, or the page
    // number.
    auto served = PageToServe(c, size);
    if (!served) return served.error();
    if (!*served) return platform::Error();  // redirected to the plain address
    const std::size_t page = **served;
    // The builder borrows slug, page and size by reference, so it is good only while this handler
    // call lasts.
    return sp->GetCacheService().ServePage(
        c, cache::keys::TagPage(slug, page), HtmlPage("tag"),
        [&]() -> platform::Result<platform::Value> {
          auto tag = sp->GetTagRepository().GetByURL(c.RequestContext(), slug);
          if (!tag) return platform::Fail(NotFoundIfNoRows(tag.error()));
          auto previews = sp->GetArticleRepository().GetPreviewByTagID(c.RequestContext(), tag->ID);
          if (!previews) return platform::Fail(previews.error());
          // Has to precede the conversion and the reading times, which work on what it leaves in
          // previews.
          auto cut = CutPage(*previews, page, size);
          if (!cut) return platform::Fail(cut.error());
          auto articles = mapper::ConvertArticlePreviewModelsToDTO(*previews);
          if (!articles) return platform::Fail(articles.error());
          AddReadingTimes(sp->GetEnvService(), *previews, *articles);
          const std::string& name = tag->Name;
          platform::Value::Map data{
              {"headTitle", site::kTitle},
              {"headDescription", "статьи с тегом " + name},
              {"headKeywords", "программирование, статьи, блог, " + name},
              {"pageTitle", "Тег<br>" + name},
              {"articles", dto::ToValue(*articles)},
              // The name apart from the markup of "pageTitle", for the template to print safely.
              {"tag", dto::ToValue(mapper::ConvertTagModelsToDTO({*tag}).front())},
              {std::string(kHeadKey), TagPageHead(sp->GetEnvService(), *tag, page)},
          };
          // With a page size of 0 the template gets no pager.
          if (size > 0)
            data[std::string(kPagerKey)] = Pager(TagPath(tag->URL), page, cut->pages, cut->total);
          return data;
        });
  };
}

}  // namespace blog::handler
