/*
 * Stands in for the settings object that the blog reads through IEnv, with no process environment
 * behind it: a test assigns to the public fields and passes the struct wherever an IEnv is wanted.
 * Values go one way, from a field through its getter to the code under test. Nothing is parsed or
 * checked on the way, so text such as a port or an address reaches the caller exactly as the test
 * wrote it. The object has to outlive code that holds it by reference.
 */
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "internal/interfaces/env.hpp"

namespace test_support {

// A configuration whose every setting is a field of its own, for the code under test to read
// through IEnv. Each field starts as an unset setting reads: empty text, off, zero, and the
// two idle database connections of the default. The getters return the fields themselves, so
// a change made after the code under test took the configuration is seen by its next read.
struct FakeEnv : blog::IEnv {
  // The virtual getters keep this struct from being an aggregate, so it cannot be filled by
  // listing field values in braces; a test creates it first and then assigns to the fields it
  // needs. There is no locking, so a field may change only while no other thread reads it.
  std::string admin_email, admin_password, admin_user, app_port;
  std::string db_host, db_name, db_password, db_port, db_user;
  std::string smtp_host, smtp_password, smtp_port, smtp_user;
  std::string static_version;
  bool ga_enabled = false;
  std::string compression;
  bool static_cache_enabled = false;
  std::string site_url, site_author;
  std::size_t page_size = 0;
  // The braces matter: a default-initialised duration leaves its count indeterminate, while {}
  // makes it 0 ms.
  std::chrono::milliseconds cache_sync{};
  std::string metrics_addr, access_log, trusted_proxy;
  std::string admin_allow;
  bool cache_single_flight = false;
  bool cache_shared_parts = false;
  bool cache_flush_affected = false;
  std::size_t db_statement_cache = 0;
  std::size_t db_idle_connections = 2;
  std::string admin_password_hash;
  bool article_toc = false, reading_time = false, typography = false;
  bool scheduled_publishing = false;
  std::string search_index_dir;
  std::size_t related_articles = 0;
  bool activitypub = false;
  // Starts as a name, not as empty text, so a test that sets only `activitypub` still reads the
  // user "blog".
  std::string activitypub_user = "blog";
  bool activitypub_allow_private = false;

  // The text getters return a reference into this object. A caller that keeps the reference sees
  // later assignments to the field; one that copies the string keeps the old text.
  const std::string& GetAdminEmail() const override { return admin_email; }
  const std::string& GetAdminPassword() const override { return admin_password; }
  const std::string& GetAdminUser() const override { return admin_user; }
  const std::string& GetAppPort() const override { return app_port; }
  const std::string& GetDBHost() const override { return db_host; }
  const std::string& GetDBName() const override { return db_name; }
  const std::string& GetDBPassword() const override { return db_password; }
  const std::string& GetDBPort() const override { return db_port; }
  const std::string& GetDBUser() const override { return db_user; }
  const std::string& GetSMTPHost() const override { return smtp_host; }
  const std::string& GetSMTPPassword() const override { return smtp_password; }
  const std::string& GetSMTPPort() const override { return smtp_port; }
  const std::string& GetSMTPUser() const override { return smtp_user; }
  const std::string& GetStaticVersion() const override { return static_version; }
  bool IsGAEnabled() const override { return ga_enabled; }
  const std::string& GetCompression() const override { return compression; }
  bool IsStaticCacheEnabled() const override { return static_cache_enabled; }
  const std::string& GetSiteURL() const override { return site_url; }
  const std::string& GetSiteAuthor() const override { return site_author; }
  // Numbers and flags come back by value: if page_size is 10 when read and is then set to 20, the
  // caller's copy stays 10 and the next call gives 20.
  std::size_t GetPageSize() const override { return page_size; }
  std::chrono::milliseconds GetCacheSync() const override { return cache_sync; }
  const std::string& GetMetricsAddr() const override { return metrics_addr; }
  const std::string& GetAccessLog() const override { return access_log; }
  const std::string& GetTrustedProxy() const override { return trusted_proxy; }
  bool IsCacheSingleFlight() const override { return cache_single_flight; }
  bool IsCacheSharedParts() const override { return cache_shared_parts; }
  bool IsCacheFlushAffected() const override { return cache_flush_affected; }
  std::size_t GetDBStatementCache() const override { return db_statement_cache; }
  std::size_t GetDBIdleConnections() const override { return db_idle_connections; }
  const std::string& GetAdminPasswordHash() const override { return admin_password_hash; }
  const std::string& GetAdminAllow() const override { return admin_allow; }
  bool IsArticleTocEnabled() const override { return article_toc; }
  bool IsReadingTimeEnabled() const override { return reading_time; }
  bool IsTypographyEnabled() const override { return typography; }
  bool IsScheduledPublishingEnabled() const override { return scheduled_publishing; }
  const std::string& GetSearchIndexDir() const override { return search_index_dir; }
  std::size_t GetRelatedArticles() const override { return related_articles; }
  bool IsActivityPubEnabled() const override { return activitypub; }
  const std::string& GetActivityPubUser() const override { return activitypub_user; }
  bool IsActivityPubPrivateAllowed() const override { return activitypub_allow_private; }
};

}  // namespace test_support
