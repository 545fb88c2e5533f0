/*
 * Serves the Atom feeds of the blog, of a tag and of a series, together with the sitemap and
 * robots.txt. The feed handlers collect article previews, let Entries load the full articles and
 * tags, and pass the result through Feed and AtomXml to get the finished body, which is what the
 * page cache holds. Feeds and sitemap need absolute addresses, so without a site address they
 * answer not found before touching the cache. robots.txt is written afresh on each request and
 * works without one.
 */
#include "internal/services/handler/feeds.hpp"

#include <algorithm>

#include "internal/helpers/datetime/datetime.hpp"
#include "internal/helpers/site/site.hpp"
#include "internal/services/cache/page_keys.hpp"
#include "internal/services/handler/addresses.hpp"
#include "internal/services/handler/article_tags.hpp"
#include "internal/services/handler/atom.hpp"
#include "internal/services/handler/errors.hpp"
#include "internal/services/handler/head.hpp"
#include "internal/services/handler/page_writer.hpp"
#include "internal/services/handler/sitemap.hpp"

namespace blog::handler {

namespace {

using platform::Fail;
using platform::Result;
using platform::Value;

constexpr std::size_t kFeedEntries = 20;
constexpr std::string_view kAtomType = "application/atom+xml; charset=utf-8";
constexpr std::string_view kXmlType = "application/xml; charset=utf-8";
// Stands in as the feed's update time when it has no entries, and is the lowest value Newest can
// return.
constexpr std::string_view kNoEntriesYet = "1970-01-01T00:00:00Z";

// A stored time that cannot be parsed is passed on as an error, which fails the whole feed or
// sitemap instead of dropping one item.
Result<std::string> Rfc3339(std::string_view stored) {
  auto t = datetime::ParseDateTime(stored);
  if (!t) return Fail(t.error());
  return datetime::FormatRfc3339(*t);
}

// The host of the base address, for entry ids that stay the same when the slug changes.
std::string_view Host(std::string_view siteURL) {
  // Expects a base address with a scheme and without a path, since only a port is cut off below.
  std::string_view rest = siteURL.substr(siteURL.find("//") + 2);
  // A bracketed IPv6 host contains colons itself, so it ends at the closing bracket and not at the
  // first colon.
  if (rest.starts_with('[')) return rest.substr(0, rest.find(']') + 1);
  return rest.substr(0, rest.find(':'));
}

// The newest entries of `previews` (already in the main page's order) with their text and
// tags. Only the articles shown are read with their text, one by one, never every article of
// the blog.
Result<std::vector<AtomEntry>> Entries(const IServiceProvider& sp, const platform::Context& ctx,
                                       std::vector<models::ArticlePreview> previews) {
  const std::string& base = sp.GetEnvService().GetSiteURL();
  // The minimum matters because resize would otherwise pad a short list with blank previews: 50
  // previews become 20, but 7 stay 7.
  previews.resize(std::min(previews.size(), kFeedEntries));

  std::vector<AtomEntry> entries;
  for (const models::ArticlePreview& p : previews) {
    // The limit was applied before this loop, so an article skipped as deleted is not replaced by
    // the next one and the feed is simply shorter.
    auto found = sp.GetArticleRepository().GetByID(ctx, p.ID);
    if (!found && found.error().Is(ErrNoRows())) continue;  // deleted meanwhile
    if (!found) return Fail(found.error());
    const models::Article& a = *found;
    auto published = Rfc3339(a.PublishTime);
    if (!published) return Fail(published.error());
    auto tags = ArticleTags(sp, ctx, a.ID);
    if (!tags) return Fail(tags.error());
    // Feed readers recognise an entry by its id, so this format must not change; article 7 gets an
    // id ending in "article-7". The publish time serves as both dates, and the stored text goes in
    // without the article page's highlighting or heading links.
    AtomEntry e{
        .id = "tag:" + std::string(Host(base)) + ",2021:article-" + std::to_string(a.ID),
        .title = a.Title,
        .link = Absolute(base, ArticlePath(a.URL)),
        .published = *published,
        .updated = *published,
        .summary = models::TextOf(a.PreviewText),
        .contentHtml = a.Text,
        .categories = {},
    };
    for (const models::Tag& t : *tags) e.categories.push_back(t.Name);
    entries.push_back(std::move(e));
  }
  return entries;
}

// Compares the times as text, which gives time order as long as the stamps share one format and
// offset: "2021-05-02..." sorts after "2021-04-30...".
std::string Newest(const std::vector<AtomEntry>& entries) {
  std::string newest(kNoEntriesYet);
  for (const AtomEntry& e : entries) newest = std::max(newest, e.published);
  return newest;
}

AtomFeed Feed(const IEnv& env, std::string title, std::string subtitle, std::string pagePath,
              std::string feedPath, std::vector<AtomEntry> entries) {
  const std::string& base = env.GetSiteURL();
  // The members are initialised in this order, so Newest reads the entries before the last line
  // moves them away.
  return AtomFeed{
      .id = Absolute(base, pagePath),
      .title = std::move(title),
      .subtitle = std::move(subtitle),
      .selfLink = Absolute(base, feedPath),
      .alternateLink = Absolute(base, pagePath),
      .author = SiteAuthor(env),
      .updated = Newest(entries),
      .entries = std::move(entries),
  };
}

}  // namespace

// All previews are read, and Entries then keeps the first ones. A blog without articles still gets
// a valid feed with no entries, unlike the tag and series feeds.
platform::http::Handler FeedHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    if (sp->GetEnvService().GetSiteURL().empty()) return NotFound();
    return sp->GetCacheService().ServePage(
        c, cache::keys::Feed(), StoredBody(kAtomType), [&]() -> Result<Value> {
          const platform::Context& ctx = c.RequestContext();
          auto previews = sp->GetArticleRepository().GetAllPreview(ctx);
          if (!previews) return Fail(previews.error());
          auto entries = Entries(*sp, ctx, std::move(*previews));
          if (!entries) return Fail(entries.error());
          return Value(AtomXml(Feed(sp->GetEnvService(), std::string(site::kTitle),
                                    "Заметки о коде, базах данных и вебе", "/", "/feed.xml",
                                    std::move(*entries))));
        });
  };
}

platform::http::Handler TagFeedHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    if (sp->GetEnvService().GetSiteURL().empty()) return NotFound();
    const std::string_view slug = c.Param("tag");
    return sp->GetCacheService().ServePage(
        c, cache::keys::TagFeed(slug), StoredBody(kAtomType), [&]() -> Result<Value> {
          const platform::Context& ctx = c.RequestContext();
          auto tag = sp->GetTagRepository().GetByURL(ctx, slug);
          if (!tag) return Fail(NotFoundIfNoRows(tag.error()));
          auto previews = sp->GetArticleRepository().GetPreviewByTagID(ctx, tag->ID);
          if (!previews) return Fail(previews.error());
          // A tag that exists but has no listed articles is answered like an unknown tag.
          if (previews->empty()) return Fail(NotFound());
          auto entries = Entries(*sp, ctx, std::move(*previews));
          if (!entries) return Fail(entries.error());
          // Built from the stored slug and not the requested one, so the feed states the same
          // addresses however the request spelled it.
          const std::string path = TagPath(tag->URL);
          return Value(AtomXml(
              Feed(sp->GetEnvService(), std::string(site::kTitle) + " — тег " + tag->Name,
                   "статьи с тегом " + tag->Name, path, path + "/feed.xml", std::move(*entries))));
        });
  };
}

platform::http::Handler SeriesFeedHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    if (sp->GetEnvService().GetSiteURL().empty()) return NotFound();
    const std::string_view slug = c.Param("series");
    return sp->GetCacheService().ServePage(
        c, cache::keys::SeriesFeed(slug), StoredBody(kAtomType), [&]() -> Result<Value> {
          const platform::Context& ctx = c.RequestContext();
          auto series = sp->GetSeriesRepository().GetByURL(ctx, slug);
          if (!series) return Fail(NotFoundIfNoRows(series.error()));
          auto parts = sp->GetSeriesRepository().PublicParts(ctx, series->ID);
          if (!parts) return Fail(parts.error());
          if (parts->empty()) return Fail(NotFound());
          // Newest part first, as every feed lists its entries.
          std::vector<models::ArticlePreview> previews;
          // The reversal has to come before Entries applies its limit, so that a long series keeps
          // its latest parts: of 25 parts, 25 down to 6 are listed.
          for (auto p = parts->rbegin(); p != parts->rend(); ++p) previews.push_back(p->Article);
          auto entries = Entries(*sp, ctx, std::move(previews));
          if (!entries) return Fail(entries.error());
          const std::string path = "/series/" + series->URL;
          return Value(AtomXml(Feed(
              sp->GetEnvService(), std::string(site::kTitle) + " — серия " + series->Title,
              "статьи серии " + series->Title, path, path + "/feed.xml", std::move(*entries))));
        });
  };
}

platform::http::Handler SitemapHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    const std::string& base = sp->GetEnvService().GetSiteURL();
    if (base.empty()) return NotFound();
    return sp->GetCacheService().ServePage(
        c, cache::keys::Sitemap(), StoredBody(kXmlType), [&]() -> Result<Value> {
          const platform::Context& ctx = c.RequestContext();
          auto previews = sp->GetArticleRepository().GetAllPreview(ctx);
          if (!previews) return Fail(previews.error());
          auto used = sp->GetTagRepository().GetAllInUse(ctx);
          if (!used) return Fail(used.error());

          // The front page goes first with an empty date, which is filled in once the articles
          // have been added.
          std::vector<SitemapURL> urls{{Absolute(base, "/"), ""}};
          for (const models::ArticlePreview& p : *previews) {
            auto lastmod = Rfc3339(p.PublishTime);
            if (!lastmod) return Fail(lastmod.error());
            urls.push_back({Absolute(base, ArticlePath(p.URL)), *lastmod});
          }
          // Takes the date of the first listed article. This must run before the tags are
          // appended: with no articles, urls[1] would then be a tag without a date. With the front
          // page alone, the date stays empty.
          if (urls.size() > 1) urls.front().lastmod = urls[1].lastmod;
          for (const models::Tag& t : *used) urls.push_back({Absolute(base, TagPath(t.URL)), ""});
          return Value(SitemapXml(urls));
        });
  };
}

platform::http::Handler RobotsHandler(std::shared_ptr<const IServiceProvider> sp) {
  return [sp = std::move(sp)](platform::http::Context& c) {
    std::string body = "User-agent: *\nDisallow: /admin\n";
    const std::string& base = sp->GetEnvService().GetSiteURL();
    // The sitemap is announced only when there is a site address, because SitemapHandler answers
    // not found without one.
    if (!base.empty()) body += "Sitemap: " + Absolute(base, "/sitemap.xml") + "\n";
    c.Res().SetHeader("Content-Type", platform::http::kTextPlain);
    c.Res().SetBody(std::move(body));
    return platform::Error();
  };
}

}  // namespace blog::handler
