#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace blog {

// The loaded configuration; read-only after start-up.
class IEnv {
 public:
  virtual ~IEnv() = default;
  virtual const std::string& GetAdminEmail() const = 0;
  virtual const std::string& GetAdminPassword() const = 0;
  virtual const std::string& GetAdminUser() const = 0;
  virtual const std::string& GetAppPort() const = 0;
  virtual const std::string& GetDBHost() const = 0;
  virtual const std::string& GetDBName() const = 0;
  virtual const std::string& GetDBPassword() const = 0;
  virtual const std::string& GetDBPort() const = 0;
  virtual const std::string& GetDBUser() const = 0;
  virtual const std::string& GetSMTPHost() const = 0;
  virtual const std::string& GetSMTPPassword() const = 0;
  virtual const std::string& GetSMTPPort() const = 0;
  virtual const std::string& GetSMTPUser() const = 0;
  virtual const std::string& GetStaticVersion() const = 0;
  virtual bool IsGAEnabled() const = 0;
  // The content codings offered, as written ("br,gzip"; empty: none); checked at start-up.
  virtual const std::string& GetCompression() const = 0;
  // STATIC_CACHE=on: static files carry Cache-Control and entity tags.
  virtual bool IsStaticCacheEnabled() const = 0;
  // The public base address, "scheme://host[:port]" without a trailing slash; "" when unset.
  virtual const std::string& GetSiteURL() const = 0;
  // The author named in the feeds and the article pages' structured data; "" when unset.
  virtual const std::string& GetSiteAuthor() const = 0;
  // Previews per page of the main and tag pages; 0 puts them all on one page.
  virtual std::size_t GetPageSize() const = 0;
  // How often the shared cache generation is read (CACHE_SYNC_MS); 0: never.
  virtual std::chrono::milliseconds GetCacheSync() const = 0;
  // "host:port" of the Prometheus listener; empty: none. Checked when the listener starts.
  virtual const std::string& GetMetricsAddr() const = 0;
  // The access log: a file, "-" for standard output; empty: none. Opened at start-up.
  virtual const std::string& GetAccessLog() const = 0;
  // The proxy whose X-Forwarded-For names the client (the access log, the login limits,
  // ADMIN_ALLOW); empty: none.
  virtual const std::string& GetTrustedProxy() const = 0;
  // CACHE_SINGLE_FLIGHT=on: concurrent misses of one page wait for a single build.
  virtual bool IsCacheSingleFlight() const = 0;
  // CACHE_SHARED_PARTS=on: what many pages show beside their own content (the article pages'
  // newest previews and tags in use, each article's own tags) is read once per cache
  // generation and shared.
  virtual bool IsCacheSharedParts() const = 0;
  // CACHE_FLUSH=affected: an admin write empties only the cached pages its change can show
  // on; empty or "all": every write empties the whole page-data cache.
  virtual bool IsCacheFlushAffected() const = 0;
  // DB_STATEMENT_CACHE: prepared statements each pooled connection keeps for reuse; 0: none.
  virtual std::size_t GetDBStatementCache() const = 0;
  // DB_IDLE_CONNECTIONS: database connections the pool keeps idle; 2 when unset.
  virtual std::size_t GetDBIdleConnections() const = 0;
  // ADMIN_PASSWORD_HASH: the administration password as an Argon2id hash in the PHC string
  // form, checked at start-up; "" when unset. With it set, ADMIN_PASSWORD is empty.
  virtual const std::string& GetAdminPasswordHash() const = 0;
  // ADMIN_ALLOW: the addresses and CIDR ranges, comma-separated, whose clients may reach the
  // administration area (checked at start-up); empty: every client.
  virtual const std::string& GetAdminAllow() const = 0;
  // ARTICLE_TOC=on: article headings get ids and links, and long articles a table of contents.
  virtual bool IsArticleTocEnabled() const = 0;
  // READING_TIME=on: article pages and previews say how long the article takes to read.
  virtual bool IsReadingTimeEnabled() const = 0;
  // TYPOGRAPHY=on: the text of articles is set by Russian typesetting rules on its pages.
  virtual bool IsTypographyEnabled() const = 0;
  // SCHEDULED_PUBLISHING=on: an active article whose publication time is still ahead stays
  // hidden from readers until then.
  virtual bool IsScheduledPublishingEnabled() const = 0;
  // SEARCH_INDEX_DIR: the directory of this instance's own search index; when unset,
  // "../../.local/search".
  virtual const std::string& GetSearchIndexDir() const = 0;
  // RELATED_ARTICLES: how many similar articles the article page shows; 0 (unset): none.
  virtual std::size_t GetRelatedArticles() const = 0;
  // ACTIVITYPUB=on: the blog is an actor of the fediverse (it needs SITE_URL).
  virtual bool IsActivityPubEnabled() const = 0;
  // ACTIVITYPUB_USER: the account's name, "blog" when unset.
  virtual const std::string& GetActivityPubUser() const = 0;
  // ACTIVITYPUB_ALLOW_PRIVATE=on: outgoing fetches and deliveries may reach loopback and
  // private addresses (tests, private networks).
  virtual bool IsActivityPubPrivateAllowed() const = 0;
};

}  // namespace blog
