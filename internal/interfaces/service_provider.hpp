#pragma once

#include "internal/interfaces/article_markdown.hpp"
#include "internal/interfaces/article_reading.hpp"
#include "internal/interfaces/article_revision.hpp"
#include "internal/interfaces/audit.hpp"
#include "internal/interfaces/backup.hpp"
#include "internal/interfaces/cache.hpp"
#include "internal/interfaces/cache_generation.hpp"
#include "internal/interfaces/clock.hpp"
#include "internal/interfaces/env.hpp"
#include "internal/interfaces/failure_mailer.hpp"
#include "internal/interfaces/imports.hpp"
#include "internal/interfaces/mailer.hpp"
#include "internal/interfaces/media.hpp"
#include "internal/interfaces/pictures.hpp"
#include "internal/interfaces/repositories.hpp"
#include "internal/interfaces/search.hpp"
#include "internal/interfaces/series.hpp"
#include "internal/interfaces/stats.hpp"
#include "internal/interfaces/transactions.hpp"

namespace blog {

// The container of every service. Read-only after start-up; each getter returns the same
// object on every call.
class IServiceProvider {
 public:
  virtual ~IServiceProvider() = default;
  virtual IArticleRepository& GetArticleRepository() const = 0;
  virtual IArticleTagRepository& GetArticleTagRepository() const = 0;
  virtual IArticleMarkdownRepository& GetArticleMarkdownRepository() const = 0;
  virtual IMediaRepository& GetMediaRepository() const = 0;
  virtual ICache& GetCacheService() const = 0;
  virtual const IEnv& GetEnvService() const = 0;
  virtual IMailer& GetMailerService() const = 0;
  // The failure mails to the administrator, queued and sent by a background sender.
  virtual IFailureMailer& GetFailureMailer() const = 0;
  virtual ITagRepository& GetTagRepository() const = 0;
  // The repositories' transactions: the operations of one admin write sequence run in one.
  virtual ITransactions& GetTransactions() const = 0;
  // The cross-instance counter every admin write bumps inside its transaction.
  virtual ICacheGeneration& GetCacheGeneration() const = 0;
  // The journal of administration writes, written inside their transactions.
  virtual IAuditRepository& GetAuditRepository() const = 0;
  virtual const IStats& GetStatsService() const = 0;
  virtual ISearchService& GetSearchService() const = 0;
  // The earlier versions of articles, written inside their saves.
  virtual IArticleRevisionRepository& GetArticleRevisionRepository() const = 0;
  // The time now, for what depends on it (scheduled publishing).
  virtual std::shared_ptr<const IClock> GetClock() const = 0;
  virtual ISeriesRepository& GetSeriesRepository() const = 0;
  virtual IArticleReadingRepository& GetArticleReadingRepository() const = 0;
  // What imports remember of the blogs they came from, and the old addresses they kept.
  virtual IImportRepository& GetImportRepository() const = 0;
  virtual IOldAddressRepository& GetOldAddressRepository() const = 0;
  // The rows of export and restore.
  virtual IBackupRepository& GetBackupRepository() const = 0;
  // The processing of uploaded pictures, on worker threads of its own.
  virtual IPictureService& GetPictureService() const = 0;
};

}  // namespace blog
