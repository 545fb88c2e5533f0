/*
 * Builds the container of the blog's services and hands it out as a const interface. Init makes
 * the parts in order of need, from the environment and the database pool to the pictures, each
 * later part taking the earlier ones it uses. The repositories share one pool, and those that
 * select public articles share one visibility rule, so they agree on what a reader may see. A
 * failure in the configuration, a pool or the index directory ends the build and is returned.
 * Callers then reach the services through the getters.
 */
#include "internal/service_provider/service_provider.hpp"

#include <filesystem>

#include "internal/helpers/site/site.hpp"
#include "internal/repositories/article.hpp"
#include "internal/repositories/article_tag.hpp"
#include "internal/repositories/audit.hpp"
#include "internal/repositories/backup.hpp"
#include "internal/repositories/imports.hpp"
#include "internal/repositories/media.hpp"
#include "internal/repositories/reading.hpp"
#include "internal/repositories/revision.hpp"
#include "internal/repositories/schedule.hpp"
#include "internal/repositories/search.hpp"
#include "internal/repositories/series.hpp"
#include "internal/repositories/tag.hpp"
#include "internal/services/cache/cache.hpp"
#include "internal/services/cache/generation_sync.hpp"
#include "internal/services/cache/publication_watch.hpp"
#include "internal/services/db/cache_generation.hpp"
#include "internal/services/db/db.hpp"
#include "internal/services/env/env.hpp"
#include "internal/services/mailer/failure_mailer.hpp"
#include "internal/services/mailer/mailer.hpp"
#include "internal/services/pictures/pictures.hpp"
#include "internal/services/search/search.hpp"

namespace blog::service_provider {

namespace {

// How often, without CACHE_SYNC_MS, the instance looks for a scheduled article whose time came.
constexpr std::chrono::milliseconds kPublicationLookPeriod{1000};
// Pictures processed at once: each may take some 200 MiB while a 24-megapixel photo is decoded.
constexpr unsigned kPictureWorkers = 2;

// Asks the cache, the pool and the failure mailer for their numbers at the moment of the call and
// stores none itself. It shares ownership of all three, so they live at least as long as it does.
class Stats final : public IStats {
 public:
  Stats(std::shared_ptr<platform::mysql::Pool> pool, std::shared_ptr<ICache> cache,
        std::shared_ptr<IFailureMailer> mails)
      : pool_(std::move(pool)), cache_(std::move(cache)), mails_(std::move(mails)) {}

  CacheStats Cache() const override {
    // Counting is not part of ICache, so the cast looks for an implementation that is also a
    // StatisticsSource. For another kind of cache, or a null pointer, it gives null and the caller
    // gets an empty CacheStats, not an error.
    const auto* source = dynamic_cast<const cache::StatisticsSource*>(cache_.get());
    if (source == nullptr) return {};
    const cache::Statistics s = source->Stats();
    return {.hits = s.hits,
            .misses = s.misses,
            .entries = s.entries,
            .bytes = s.bytes,
            .madeBytes = s.madeBytes};
  }

  // Covers the pool the repositories share; the second pool that Init may open for cacheSync is
  // not counted here.
  PoolStats Pool() const override {
    const auto s = pool_->Statistics();
    return {.open = s.open, .idle = s.idle, .succeeded = s.succeeded, .failed = s.failed};
  }

  // Works like Cache(): a failure mailer that keeps no statistics yields an empty MailStats.
  MailStats FailureMails() const override {
    const auto* source = dynamic_cast<const mailer::FailureMailStatisticsSource*>(mails_.get());
    if (source == nullptr) return {};
    const auto s = source->Stats();
    return {.sent = s.sent, .failed = s.failed, .coalesced = s.coalesced, .dropped = s.dropped};
  }

 private:
  std::shared_ptr<platform::mysql::Pool> pool_;
  std::shared_ptr<ICache> cache_;
  std::shared_ptr<IFailureMailer> mails_;
};

// Holds one pointer per service. Members are destroyed in the reverse of their declaration, so
// their order matters: a part that uses another must stand below it, as publicationWatch stands
// below cache and cacheGeneration. The getters dereference without a check, so Init must set every
// pointer they use before it returns.
class ServiceProvider final : public IServiceProvider {
 public:
  std::shared_ptr<const IEnv> env;
  std::shared_ptr<ICache> cache;
  std::shared_ptr<IMailer> mailer;
  std::shared_ptr<IFailureMailer> failureMailer;
  std::shared_ptr<IArticleRepository> articleRepository;
  std::shared_ptr<ITagRepository> tagRepository;
  std::shared_ptr<IArticleTagRepository> articleTagRepository;
  std::shared_ptr<ITransactions> transactions;
  std::shared_ptr<ICacheGeneration> cacheGeneration;
  std::shared_ptr<const IStats> stats;
  std::unique_ptr<cache::GenerationSync> cacheSync;  // with CACHE_SYNC_MS only
  std::shared_ptr<ISearchService> search;
  std::shared_ptr<IArticleMarkdownRepository> articleMarkdownRepository;
  std::shared_ptr<IMediaRepository> mediaRepository;
  std::shared_ptr<IAuditRepository> auditRepository;
  std::shared_ptr<IArticleRevisionRepository> articleRevisionRepository;
  std::shared_ptr<const IClock> clock;
  std::shared_ptr<ISeriesRepository> seriesRepository;
  std::shared_ptr<IArticleReadingRepository> articleReadingRepository;
  std::unique_ptr<cache::PublicationWatch> publicationWatch;  // with SCHEDULED_PUBLISHING only
  std::shared_ptr<IImportRepository> importRepository;
  std::shared_ptr<IOldAddressRepository> oldAddressRepository;
  std::shared_ptr<IBackupRepository> backupRepository;
  // Last, so that its workers end before the services they use.
  std::shared_ptr<IPictureService> pictures;

  // A const smart pointer still gives a non-const object, which is how holders of a const
  // container can write through these references. A reference is valid only while the container
  // keeps the service alive.
  IArticleRepository& GetArticleRepository() const override { return *articleRepository; }
  IArticleTagRepository& GetArticleTagRepository() const override { return *articleTagRepository; }
  IArticleMarkdownRepository& GetArticleMarkdownRepository() const override {
    return *articleMarkdownRepository;
  }
  IMediaRepository& GetMediaRepository() const override { return *mediaRepository; }
  ICache& GetCacheService() const override { return *cache; }
  const IEnv& GetEnvService() const override { return *env; }
  IMailer& GetMailerService() const override { return *mailer; }
  IFailureMailer& GetFailureMailer() const override { return *failureMailer; }
  ITagRepository& GetTagRepository() const override { return *tagRepository; }
  ITransactions& GetTransactions() const override { return *transactions; }
  ICacheGeneration& GetCacheGeneration() const override { return *cacheGeneration; }
  IAuditRepository& GetAuditRepository() const override { return *auditRepository; }
  const IStats& GetStatsService() const override { return *stats; }
  ISearchService& GetSearchService() const override { return *search; }
  IArticleRevisionRepository& GetArticleRevisionRepository() const override {
    return *articleRevisionRepository;
  }
  // Hands out shared ownership, unlike the other getters, so a holder may keep the clock after the
  // container is gone.
  std::shared_ptr<const IClock> GetClock() const override { return clock; }
  ISeriesRepository& GetSeriesRepository() const override { return *seriesRepository; }
  IArticleReadingRepository& GetArticleReadingRepository() const override {
    return *articleReadingRepository;
  }
  IImportRepository& GetImportRepository() const override { return *importRepository; }
  IOldAddressRepository& GetOldAddressRepository() const override { return *oldAddressRepository; }
  IBackupRepository& GetBackupRepository() const override { return *backupRepository; }
  IPictureService& GetPictureService() const override { return *pictures; }
};

}  // namespace

platform::Result<std::shared_ptr<const IServiceProvider>> Init(
    int argc, const char* const argv[], std::shared_ptr<const IClock> clock) {
  auto sp = std::make_shared<ServiceProvider>();
  sp->clock = std::move(clock);

  auto env = env::Init(argc, argv);
  // An early return drops sp with whatever was already built, so the caller gets a complete
  // container or an error.
  if (!env) return platform::Fail(env.error());
  sp->env = *env;

  auto pool = db::Init(*sp->env);
  if (!pool) return platform::Fail(pool.error());

  // Takes the clock from sp, so that must be set first. The article, tag, search and series
  // repositories all get PublicArticles of this one rule; with a different rule, one of them would
  // show articles that the others hide.
  const visibility::Visibility visible(sp->env->IsScheduledPublishingEnabled(), sp->clock);
  sp->articleRepository = repositories::NewArticleRepository(
      *pool, repositories::PublicArticles(visible), sp->env->IsReadingTimeEnabled());
  sp->tagRepository = repositories::NewTagRepository(*pool, repositories::PublicArticles(visible));
  sp->articleTagRepository = repositories::NewArticleTagRepository(*pool);
  sp->transactions = db::NewTransactions(*pool);
  // The index directory is made now, so that a path the server cannot write stops the start.
  const std::string& indexDir = sp->env->GetSearchIndexDir();
  std::error_code made;
  std::filesystem::create_directories(indexDir, made);
  // The error code covers a failed creation, the second test a path that is still no directory.
  // Only the first has a system message to append to the text below.
  if (made || !std::filesystem::is_directory(indexDir)) {
    return platform::Fail(platform::Error("SEARCH_INDEX_DIR: cannot make the directory " +
                                          indexDir + (made ? ": " + made.message() : "")));
  }
  sp->search = search::Init(
      repositories::NewSearchRepository(*pool, repositories::PublicArticles(visible)), indexDir);
  sp->cacheGeneration = db::NewCacheGeneration(*pool);
  sp->cache = cache::Init({.singleFlight = sp->env->IsCacheSingleFlight(),
                           .sharedParts = sp->env->IsCacheSharedParts()});
  // A period of zero leaves cacheSync null. Otherwise the sync reads the generation through a pool
  // of its own, not the shared one, and a failure to open that pool stops the start.
  if (const auto period = sp->env->GetCacheSync(); period.count() > 0) {
    auto own = db::OpenPool(*sp->env);
    if (!own) return platform::Fail(own.error());
    sp->cacheSync =
        std::make_unique<cache::GenerationSync>(db::NewCacheGeneration(*own), sp->cache, period);
  }
  sp->articleMarkdownRepository = repositories::NewArticleMarkdownRepository(*pool);
  sp->mediaRepository = repositories::NewMediaRepository(*pool);
  sp->auditRepository = repositories::NewAuditRepository(*pool);
  sp->articleRevisionRepository = repositories::NewArticleRevisionRepository(*pool);
  sp->articleReadingRepository = repositories::NewArticleReadingRepository(*pool);
  sp->seriesRepository =
      repositories::NewSeriesRepository(*pool, repositories::PublicArticles(visible));
  // Needs cacheGeneration and cache, both made above. The cache sync's period is used when it is
  // set: 250 ms gives 250 ms, while 0 falls back to kPublicationLookPeriod, 1000 ms.
  if (visible.Scheduled()) {
    const auto period = sp->env->GetCacheSync();
    sp->publicationWatch = std::make_unique<cache::PublicationWatch>(
        repositories::NewArticleScheduleRepository(*pool), sp->cacheGeneration, sp->cache, visible,
        period.count() > 0 ? period : kPublicationLookPeriod);
  }
  sp->importRepository = repositories::NewImportRepository(*pool);
  sp->oldAddressRepository = repositories::NewOldAddressRepository(*pool);
  sp->backupRepository = repositories::NewBackupRepository(*pool);
  sp->mailer = mailer::Init(*sp->env);
  sp->failureMailer = mailer::NewFailureMailer(sp->mailer, sp->env->GetAdminEmail(),
                                               "Ошибка на сайте " + std::string(site::kDomain));
  // Stats copies the pointers it is given, so cache and failureMailer must exist by now; made
  // sooner, it would hold null pointers and report empty numbers.
  sp->stats = std::make_shared<Stats>(*pool, sp->cache, sp->failureMailer);
  // Gets its services as references, not shared pointers, so it relies on the container to keep
  // them alive for as long as it works.
  sp->pictures = pictures::Init({.transactions = *sp->transactions,
                                 .audit = *sp->auditRepository,
                                 .generation = *sp->cacheGeneration,
                                 .cache = *sp->cache,
                                 .env = *sp->env},
                                *sp->mediaRepository, kPictureWorkers);
  return sp;
}

}  // namespace blog::service_provider
