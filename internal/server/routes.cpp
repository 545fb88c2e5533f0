/*
 * Maps the site's addresses to their handlers and puts the shared layers around them.
 * RegisterRoutes sets up static files, the site-wide layers, old addresses and the public pages,
 * and adds the admin area only when a login is configured. RegisterAdmin stacks address filter,
 * headers, login and cross-site refusal on the /admin group before adding its pages. The small
 * ...Of functions collect services from the container into the bundles that the write handlers
 * take. Those bundles refer to the container, so handlers built from them are wrapped to keep it
 * alive.
 */
#include "internal/server/routes.hpp"

#include <string>

#include "internal/platform/http/layers.hpp"
#include "internal/server/admin_login.hpp"
#include "internal/server/header_fields.hpp"
#include "internal/server/health.hpp"
#include "internal/server/metrics_page.hpp"
#include "internal/services/handler/admin/article.hpp"
#include "internal/services/handler/admin/audit.hpp"
#include "internal/services/handler/admin/import_export.hpp"
#include "internal/services/handler/admin/media.hpp"
#include "internal/services/handler/admin/preview.hpp"
#include "internal/services/handler/admin/revision.hpp"
#include "internal/services/handler/admin/series.hpp"
#include "internal/services/handler/admin/tag.hpp"
#include "internal/services/handler/feeds.hpp"
#include "internal/services/handler/media.hpp"
#include "internal/services/handler/old_address.hpp"
#include "internal/services/handler/public_pages.hpp"
#include "internal/services/handler/series.hpp"

namespace blog::server {

namespace {

namespace http = platform::http;

http::StaticCaching StaticCachingOf(const IEnv& env) {
  // With caching off the settings stay at their defaults, so none of the lifetimes below apply.
  if (!env.IsStaticCacheEnabled()) return {};
  // The templates add "?v=" and the configured version to the addresses of the site's own
  // files, and a new version gives new addresses.
  return {.versionParameter = "v",
          .versionedCacheControl = "public, max-age=31536000, immutable",
          .cacheControl = "public, max-age=3600"};
}

// The common part of the article, tag, media, series and import bundles, so that their writes use
// the same transactions, audit trail and cache services. A service added here reaches all five.
writes::CommitServices CommitServicesOf(const IServiceProvider& sp) {
  return {.transactions = sp.GetTransactions(),
          .audit = sp.GetAuditRepository(),
          .generation = sp.GetCacheGeneration(),
          .cache = sp.GetCacheService(),
          .env = sp.GetEnvService()};
}

// The listener is a bare pointer and is null when federation is off. It does not keep its object
// alive, so whoever owns the federation must hold it for as long as the article handlers can run.
handler::admin::ArticlePages ArticlePagesOf(const IServiceProvider& sp,
                                            IArticleListener* listener) {
  return {.writes = {.commit = CommitServicesOf(sp),
                     .articles = sp.GetArticleRepository(),
                     .tags = sp.GetTagRepository(),
                     .links = sp.GetArticleTagRepository(),
                     .markdown = sp.GetArticleMarkdownRepository(),
                     .search = sp.GetSearchService(),
                     .revisions = sp.GetArticleRevisionRepository(),
                     .series = sp.GetSeriesRepository(),
                     .reading = sp.GetArticleReadingRepository(),
                     .listener = listener},
          .media = sp.GetMediaRepository(),
          .clock = sp.GetClock()};
}

writes::TagServices TagServicesOf(const IServiceProvider& sp) {
  return {.commit = CommitServicesOf(sp), .tags = sp.GetTagRepository()};
}

writes::MediaServices MediaServicesOf(const IServiceProvider& sp) {
  return {.commit = CommitServicesOf(sp),
          .media = sp.GetMediaRepository(),
          .pictures = sp.GetPictureService()};
}

// An import writes articles, tags, their links and media, so its bundle joins services that the
// other bundles hold separately.
writes::ImportServices ImportServicesOf(const IServiceProvider& sp) {
  return {.commit = CommitServicesOf(sp),
          .articles = sp.GetArticleRepository(),
          .tags = sp.GetTagRepository(),
          .links = sp.GetArticleTagRepository(),
          .search = sp.GetSearchService(),
          .media = sp.GetMediaRepository(),
          .imports = sp.GetImportRepository(),
          .pictures = sp.GetPictureService()};
}

// The admin handlers hold references into the container: each keeps it alive as long as the
// handler is.
http::Handler HoldingContainer(const std::shared_ptr<const IServiceProvider>& sp,
                               http::Handler handler) {
  // The wrapper only passes the call on; the captured shared_ptr is what matters, since the inner
  // handler's references would dangle once the last owner let the container go.
  return [sp, handler = std::move(handler)](http::Context& c) { return handler(c); };
}

// Called only with working credentials. The guard is handed to both the login layer and its head
// check, so failed logins and blocks are counted in one place whichever of the two sees the
// request.
void RegisterAdmin(http::App& app, const std::shared_ptr<const IServiceProvider>& sp,
                   const http::CredentialCheck& credentials,
                   const std::shared_ptr<http::LoginGuard>& loginGuard,
                   const std::shared_ptr<fediverse::Federation>& federation) {
  // The layers below are added before the pages, and their order matters: the address filter
  // stands ahead of the login, so a refused address cannot use up login attempts.
  http::Group admin = app.Group("/admin");
  // Checked when the configuration was read. Other clients find no admin area at all, so they
  // never reach the login.
  http::AddressList allowed =
      http::AddressList::Parse(sp->GetEnvService().GetAdminAllow()).value_or(http::AddressList());
  admin.Layer(http::kAllMethods, http::OnlyFrom(allowed), http::OnlyFromHeadCheck(allowed));
  // Nothing of the admin area is kept by browsers or proxies, and no other site may frame it:
  // a framed admin form posts as same-origin, which the cross-site refusal cannot tell apart.
  admin.Layer(http::kAllMethods,
              http::WithHeaders(HeaderFields({
                  {"Cache-Control", "no-store"},
                  {"Content-Security-Policy", "frame-ancestors 'none'"},
                  {"X-Frame-Options", "DENY"},
              })),
              http::PassesOn());
  // An admin request without valid credentials is answered 401 before its body is read, and
  // one from an address blocked after failed logins 429.
  admin.Layer(http::kAllMethods, http::BasicAuth(credentials, loginGuard),
              http::BasicAuthHeadCheck(credentials, loginGuard));
  // Browsers send the basic-auth login with cross-site form posts too.
  admin.Layer(http::kAllMethods, http::RefuseCrossSitePosts());
  // The bundles are built once and passed to several handlers, so the pages for one kind of
  // content work on the same services. Without federation, get() gives the null listener.
  const handler::admin::ArticlePages articles = ArticlePagesOf(*sp, federation.get());
  const writes::TagServices tags = TagServicesOf(*sp);
  const writes::MediaServices media = MediaServicesOf(*sp);
  // Needs no container wrapper: this handler owns its sampler and uses none of the services.
  admin.Endpoint(http::kGetHead, "/metrics", MetricsPage());
  admin.Endpoint(http::kGetHead, "/audit",
                 HoldingContainer(sp, handler::admin::AuditHandler(sp->GetAuditRepository())));
  admin.Endpoint(http::kGetHead, "/",
                 HoldingContainer(sp, handler::admin::ArticleHandler(articles)));
  // Registered for all methods, so the handler itself must tell showing the form from submitting
  // it. The same holds for the edit and delete pages registered this way.
  admin.Endpoint(http::kAllMethods, "/article/add",
                 HoldingContainer(sp, handler::admin::AddArticleHandler(articles)));
  admin.Endpoint(http::kAllMethods, "/article/edit/:id<int>",
                 HoldingContainer(sp, handler::admin::EditArticleHandler(articles)));
  admin.Endpoint(http::kGetHead, "/article/edit/:id<int>/revision/:revision<int>",
                 HoldingContainer(sp, handler::admin::RevisionHandler(articles)));
  admin.Endpoint(http::kAllMethods, "/article/delete/:id<int>",
                 HoldingContainer(sp, handler::admin::DeleteArticleHandler(articles)));
  // Takes the shared container itself, so it is not wrapped like its neighbours.
  admin.Endpoint(http::kPost, "/article/preview", handler::admin::ArticlePreviewHandler(sp));
  admin.Endpoint(http::kGetHead, "/tag", HoldingContainer(sp, handler::admin::TagHandler(tags)));
  admin.Endpoint(http::kAllMethods, "/tag/add",
                 HoldingContainer(sp, handler::admin::AddTagHandler(tags)));
  admin.Endpoint(http::kAllMethods, "/tag/edit/:id<int>",
                 HoldingContainer(sp, handler::admin::EditTagHandler(tags)));
  admin.Endpoint(http::kAllMethods, "/tag/delete/:id<int>",
                 HoldingContainer(sp, handler::admin::DeleteTagHandler(tags)));
  const writes::SeriesServices series{.commit = CommitServicesOf(*sp),
                                      .series = sp->GetSeriesRepository()};
  admin.Endpoint(http::kGetHead | http::kPost, "/series",
                 HoldingContainer(sp, handler::admin::SeriesHandler(series)));
  // Registered for POST alone, so merely following a link to this address does not reach the
  // deletion.
  admin.Endpoint(http::kPost, "/series/delete/:id<int>",
                 HoldingContainer(sp, handler::admin::DeleteSeriesHandler(series)));
  admin.Endpoint(http::kGetHead | http::kPost, "/media",
                 HoldingContainer(sp, handler::admin::MediaHandler(media)));
  admin.Endpoint(http::kAllMethods, "/media/delete/:id<int>",
                 HoldingContainer(sp, handler::admin::DeleteMediaHandler(media)));
  // One import at a time, whose files alone may be larger than the request limit.
  auto job = std::make_shared<importer::ImportJob>(ImportServicesOf(*sp), sp);
  // The import handlers receive the job by reference, and this wrapper keeps it alive for them.
  // All the import routes share the one job, so the status page reports on the import that the
  // start page began. The job is given the container too, which is why HoldingContainer is not
  // needed here.
  auto holdingJob = [job](http::Handler handler) {
    return [job, handler = std::move(handler)](http::Context& c) { return handler(c); };
  };
  // Set on the application rather than the group, so the path is written in full with "/admin". It
  // must stay equal to the upload route below, or uploads fall back to the ordinary request limit.
  app.LargeBody("/admin/import/file", handler::admin::kImportUploadLimit);
  admin.Endpoint(http::kGetHead, "/import", holdingJob(handler::admin::ImportPageHandler(*job)));
  admin.Endpoint(http::kPost, "/import/file", holdingJob(handler::admin::ImportFileHandler(*job)));
  admin.Endpoint(http::kPost, "/import/start",
                 holdingJob(handler::admin::ImportStartHandler(*job)));
  admin.Endpoint(http::kGetHead, "/import/status",
                 holdingJob(handler::admin::ImportStatusHandler(*job)));
  // Export reads through the backup repository and the transactions, both owned by the container,
  // hence the wrapper.
  admin.Endpoint(http::kGetHead, "/export",
                 HoldingContainer(sp, handler::admin::ExportHandler(sp->GetBackupRepository(),
                                                                    sp->GetTransactions())));
  // Receives the group, not the application, so the federation's admin pages sit behind the same
  // address filter, login and cross-site refusal.
  if (federation) federation->RegisterAdmin(admin);
}

}  // namespace

// The order of registration is part of the behaviour: static files come first, then the site-wide
// layers, then the endpoints. A null federation is allowed and turns its routes off. The login
// guard comes from the caller, so its totals can also be shown on the operator's metrics page.
void RegisterRoutes(http::App& app, const std::shared_ptr<const IServiceProvider>& sp,
                    const std::shared_ptr<http::LoginGuard>& loginGuard,
                    const std::shared_ptr<fediverse::Federation>& federation) {
  // The directory is relative, so the process has to be started from the expected working
  // directory for the files to be found.
  app.Layer(http::kGetHead, "/",
            http::StaticFiles("../../web", StaticCachingOf(sp->GetEnvService())));
  app.Layer(http::kAllMethods, "/", http::Cors(), http::CorsHeadCheck());
  // Stands ahead of the old-address layer and the endpoints, so that it is around them when they
  // run.
  app.Layer(http::kAllMethods, "/", http::Recover(), http::PassesOn());
  // The addresses imported articles and tags had elsewhere; they never hide a route.
  auto oldAddresses = std::make_shared<handler::OldAddresses>(sp);
  app.Layer(
      http::kGetHead, "/",
      [oldAddresses](http::Context& c) { return oldAddresses->ServeNumbered(c); },
      http::PassesOn());
  // Runs only for requests that no route took, while the numbered addresses are tried earlier, in
  // the layer above. Both closures share one OldAddresses object and keep it alive.
  app.Fallback(http::kGetHead, [oldAddresses](http::Context& c) { return oldAddresses->Serve(c); });
  app.Endpoint(http::kGetHead, "/", handler::MainPageHandler(sp));
  app.Endpoint(http::kGetHead, "/tag/:tag", handler::TagHandler(sp));
  // With federation on, the article handler is handed over and the federation registers it. The
  // plain article route belongs to the other branch alone, so the address is not registered here
  // twice.
  if (federation) {
    federation->Register(app, handler::ArticleHandler(sp, federation.get()));
  } else {
    app.Endpoint(http::kGetHead, "/article/:article", handler::ArticleHandler(sp));
  }
  app.Endpoint(http::kGetHead, "/feed.xml", handler::FeedHandler(sp));
  app.Endpoint(http::kGetHead, "/tag/:tag/feed.xml", handler::TagFeedHandler(sp));
  app.Endpoint(http::kGetHead, "/sitemap.xml", handler::SitemapHandler(sp));
  app.Endpoint(http::kGetHead, "/robots.txt", handler::RobotsHandler(sp));
  // Liveness takes no container, because it must answer even when the database does not; readiness
  // needs the container to ask it.
  app.Endpoint(http::kGetHead, "/healthz", Liveness());
  app.Endpoint(http::kGetHead, "/readyz", Readiness(sp));
  app.Endpoint(http::kGetHead, "/search", handler::SearchHandler(sp));
  app.Endpoint(http::kGetHead, "/series/:series", handler::SeriesHandler(sp));
  app.Endpoint(http::kGetHead, "/series/:series/feed.xml", handler::SeriesFeedHandler(sp));
  // The same condition as the template function "opensearch", so pages can announce the search
  // description exactly when this route exists. Change both together.
  if (!sp->GetEnvService().GetSiteURL().empty()) {
    app.Endpoint(http::kGetHead, "/opensearch.xml", handler::OpenSearchHandler(sp));
  }
  app.Endpoint(http::kGetHead, "/media/:file", handler::MediaFileHandler(sp));

  // Without a usable login no admin route is registered at all, the federation's admin pages
  // included, and /admin is treated like an unknown address.
  if (auto credentials = AdminLogin(sp->GetEnvService())) {
    RegisterAdmin(app, sp, *credentials, loginGuard, federation);
  }
}

}  // namespace blog::server
