/*
 * Turns a file of KEY=VALUE lines into one configuration record. Init() takes the path from the
 * command line, and ReadLines() passes each line to ApplyLine(), which splits it and has set()
 * copy the text into the matching field. After the last line Check() tests the newer settings,
 * turns number settings from text into numbers and fills in defaults, so the getters are meant for
 * use only after it. The first error ends the load, and the partly filled record is dropped. On
 * success callers get a const IEnv.
 */
#include "internal/services/env/env.hpp"

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/flag/flag.hpp"
#include "internal/platform/text/unicode_space.hpp"
#include "internal/services/env/line_reader.hpp"
#include "internal/services/env/optional_settings.hpp"

namespace blog::env {
namespace {

// The configuration record. Filled only by Init(); read-only once it is handed out.
class env final : public IEnv {
 public:
  // Applies one key of the file; a key that is none we know is ignored.
  void set(std::string_view key, std::string_view value) {
    // Handled apart because its field is a bool, which the tables of std::string members cannot
    // point to. Only the exact text "true" turns it on; "TRUE" or "1" leaves it off without an
    // error.
    if (key == "GA_ENABLED") {
      gaEnabled = value == "true";
      return;
    }
    for (const auto& [name, field] : kAddedFields) {
      if (key == name) {
        // Copies the text, since `value` is a view into a line that need not outlive the call. A
        // key given twice keeps its last value.
        this->*field = value;
        return;
      }
    }
    for (const auto& [name, field] : kTextFields) {
      if (key == name) {
        this->*field = value;
        return;
      }
    }
  }

  // The string getters return references into the record, so a caller must hold the shared pointer
  // from Init() for as long as it uses one.
  const std::string& GetAdminEmail() const override { return adminEmail; }
  const std::string& GetAdminPassword() const override { return adminPassword; }
  const std::string& GetAdminUser() const override { return adminUser; }
  const std::string& GetAppPort() const override { return appPort; }
  const std::string& GetDBHost() const override { return dbHost; }
  const std::string& GetDBName() const override { return dbName; }
  const std::string& GetDBPassword() const override { return dbPassword; }
  const std::string& GetDBPort() const override { return dbPort; }
  const std::string& GetDBUser() const override { return dbUser; }
  const std::string& GetSMTPHost() const override { return smtpHost; }
  const std::string& GetSMTPPassword() const override { return smtpPassword; }
  const std::string& GetSMTPPort() const override { return smtpPort; }
  const std::string& GetSMTPUser() const override { return smtpUser; }
  const std::string& GetStaticVersion() const override { return staticVersion; }
  bool IsGAEnabled() const override { return gaEnabled; }
  const std::string& GetCompression() const override { return compression; }
  // A missing or empty key counts as off. Check() refuses texts such as "On" or "yes" before the
  // record is handed out, so comparing with "on" is enough.
  bool IsStaticCacheEnabled() const override { return staticCache == "on"; }
  const std::string& GetMetricsAddr() const override { return metricsAddr; }
  const std::string& GetAccessLog() const override { return accessLog; }
  const std::string& GetTrustedProxy() const override { return trustedProxy; }
  bool IsCacheSingleFlight() const override { return cacheSingleFlight == "on"; }
  bool IsCacheSharedParts() const override { return cacheSharedParts == "on"; }
  bool IsCacheFlushAffected() const override { return cacheFlush == "affected"; }
  bool IsArticleTocEnabled() const override { return articleToc == "on"; }
  bool IsReadingTimeEnabled() const override { return readingTime == "on"; }
  bool IsTypographyEnabled() const override { return typography == "on"; }
  bool IsScheduledPublishingEnabled() const override { return scheduledPublishing == "on"; }

  // The keys added after the first fifteen are checked, so that a typing error is not silently
  // taken for the default; the error names the key.
  // SITE_URL is kept without its optional trailing "/", PAGE_SIZE as a number.
  platform::Error Check() {
    if (auto offer = platform::compress::ParseOffer(compression); !offer) {
      return platform::Error("COMPRESSION: " + offer.error().Text());
    }
    // A new on/off key needs a pair here as well as a row in kAddedFields, or a misspelt value
    // would quietly read as off. The pairs hold pointers, so the strings are not copied.
    for (const auto& [key, value] :
         {std::pair{"STATIC_CACHE", &staticCache},
          std::pair{"CACHE_SINGLE_FLIGHT", &cacheSingleFlight},
          std::pair{"CACHE_SHARED_PARTS", &cacheSharedParts}, std::pair{"ARTICLE_TOC", &articleToc},
          std::pair{"READING_TIME", &readingTime}, std::pair{"TYPOGRAPHY", &typography},
          std::pair{"SCHEDULED_PUBLISHING", &scheduledPublishing}}) {
      // The match is exact: "On", "true" or a value in quotation marks stops the start, while an
      // empty value passes.
      if (!value->empty() && *value != "on" && *value != "off") {
        return platform::Error(std::string(key) + ": \"" + *value + "\" is neither on nor off");
      }
    }
    if (!cacheFlush.empty() && cacheFlush != "all" && cacheFlush != "affected") {
      return platform::Error("CACHE_FLUSH: \"" + cacheFlush + "\" is neither all nor affected");
    }
    // Stores the address without its trailing "/", and does so before CheckActivityPub() below,
    // which is given the stored form.
    auto url = ParseSiteURL(siteURL);
    if (!url) return url.error();
    siteURL = std::move(*url);
    auto size = ParsePageSize(pageSizeText);
    if (!size) return size.error();
    pageSize = *size;
    auto sync = ParseCacheSyncMs(cacheSyncText);
    if (!sync) return sync.error();
    cacheSync = std::chrono::milliseconds(*sync);
    auto statements = ParseStatementCache(statementCacheText);
    if (!statements) return statements.error();
    statementCache = *statements;
    // Unlike the other numbers, an empty text gives kDefaultIdleConnections (2) here; to get 0 it
    // has to be written out.
    auto idle = ParseIdleConnections(idleConnectionsText);
    if (!idle) return idle.error();
    idleConnections = *idle;
    // This rule spans two keys that may come in either order in the file, which is why it is
    // tested after the last line and not in set().
    if (auto err = CheckAdminPasswordHash(adminPasswordHash, adminPassword)) return err;
    if (platform::Error err = CheckAdminAllow(adminAllow)) return err;
    auto related = ParseRelatedArticles(relatedArticlesText);
    if (!related) return related.error();
    relatedArticles = *related;
    if (searchIndexDir.empty()) searchIndexDir = kDefaultSearchIndexDir;
    if (platform::Error err =
            CheckActivityPub(activityPub, activityPubUser, activityPubPrivate, siteURL)) {
      return err;
    }
    // Filled in after CheckActivityPub(), so that the check sees the name as the file gave it,
    // empty included.
    if (activityPubUser.empty()) activityPubUser = kDefaultActivityPubUser;
    return {};
  }

  const std::string& GetSiteURL() const override { return siteURL; }
  const std::string& GetSiteAuthor() const override { return siteAuthor; }
  std::size_t GetPageSize() const override { return pageSize; }
  std::chrono::milliseconds GetCacheSync() const override { return cacheSync; }
  std::size_t GetDBStatementCache() const override { return statementCache; }
  std::size_t GetDBIdleConnections() const override { return idleConnections; }
  const std::string& GetAdminPasswordHash() const override { return adminPasswordHash; }
  const std::string& GetAdminAllow() const override { return adminAllow; }
  const std::string& GetSearchIndexDir() const override { return searchIndexDir; }
  std::size_t GetRelatedArticles() const override { return relatedArticles; }
  bool IsActivityPubEnabled() const override { return activityPub == "on"; }
  const std::string& GetActivityPubUser() const override { return activityPubUser; }
  bool IsActivityPubPrivateAllowed() const override { return activityPubPrivate == "on"; }

 private:
  std::string appPort;
  std::string dbHost;
  std::string dbPort;
  std::string dbName;
  std::string dbUser;
  std::string dbPassword;
  std::string smtpHost;
  std::string smtpPort;
  std::string smtpUser;
  std::string smtpPassword;
  std::string staticVersion;
  bool gaEnabled = false;
  std::string adminEmail;
  std::string adminUser;
  std::string adminPassword;
  std::string compression;
  std::string staticCache;
  std::string metricsAddr;
  std::string accessLog;
  std::string trustedProxy;
  std::string cacheSingleFlight;
  std::string cacheSharedParts;
  std::string cacheFlush;
  std::string articleToc;
  std::string readingTime;
  std::string typography;
  std::string scheduledPublishing;

  std::string siteURL;
  std::string siteAuthor;
  // Kept as text because set() reaches its fields through pointers to std::string members; Check()
  // parses it into pageSize. The other fields ending in Text are paired with a number in the same
  // way.
  std::string pageSizeText;
  std::size_t pageSize = 0;
  std::string cacheSyncText;
  std::chrono::milliseconds cacheSync{0};
  std::string statementCacheText;
  std::size_t statementCache = 0;
  std::string idleConnectionsText;
  std::size_t idleConnections = kDefaultIdleConnections;
  std::string adminPasswordHash;
  std::string adminAllow;
  std::string searchIndexDir;
  std::string relatedArticlesText;
  std::size_t relatedArticles = 0;
  std::string activityPub;
  std::string activityPubUser;
  std::string activityPubPrivate;

  // The keys added after the first fifteen, taken as written; Check() and the services that
  // use them refuse a bad value at start-up.
  static constexpr std::array<std::pair<std::string_view, std::string env::*>, 25> kAddedFields = {{
      {"COMPRESSION", &env::compression},
      {"STATIC_CACHE", &env::staticCache},
      {"SITE_URL", &env::siteURL},
      {"SITE_AUTHOR", &env::siteAuthor},
      {"PAGE_SIZE", &env::pageSizeText},
      {"CACHE_SYNC_MS", &env::cacheSyncText},
      {"METRICS_ADDR", &env::metricsAddr},
      {"ACCESS_LOG", &env::accessLog},
      {"TRUSTED_PROXY", &env::trustedProxy},
      {"CACHE_SINGLE_FLIGHT", &env::cacheSingleFlight},
      {"CACHE_SHARED_PARTS", &env::cacheSharedParts},
      {"DB_STATEMENT_CACHE", &env::statementCacheText},
      {"DB_IDLE_CONNECTIONS", &env::idleConnectionsText},
      {"CACHE_FLUSH", &env::cacheFlush},
      {"ADMIN_PASSWORD_HASH", &env::adminPasswordHash},
      {"ADMIN_ALLOW", &env::adminAllow},
      {"ARTICLE_TOC", &env::articleToc},
      {"READING_TIME", &env::readingTime},
      {"TYPOGRAPHY", &env::typography},
      {"SCHEDULED_PUBLISHING", &env::scheduledPublishing},
      {"SEARCH_INDEX_DIR", &env::searchIndexDir},
      {"RELATED_ARTICLES", &env::relatedArticlesText},
      {"ACTIVITYPUB", &env::activityPub},
      {"ACTIVITYPUB_USER", &env::activityPubUser},
      {"ACTIVITYPUB_ALLOW_PRIVATE", &env::activityPubPrivate},
  }};

  // The array size must equal the number of rows. A spare slot would hold an empty name and a null
  // member pointer, and a line such as "=x", whose key is empty, would match it.
  static constexpr std::array<std::pair<std::string_view, std::string env::*>, 14> kTextFields = {{
      {"APP_PORT", &env::appPort},
      {"DB_HOST", &env::dbHost},
      {"DB_PORT", &env::dbPort},
      {"DB_NAME", &env::dbName},
      {"DB_USER", &env::dbUser},
      {"DB_PASSWORD", &env::dbPassword},
      {"SMTP_HOST", &env::smtpHost},
      {"SMTP_PORT", &env::smtpPort},
      {"SMTP_USER", &env::smtpUser},
      {"SMTP_PASSWORD", &env::smtpPassword},
      {"STATIC_VERSION", &env::staticVersion},
      {"ADMIN_EMAIL", &env::adminEmail},
      {"ADMIN_USER", &env::adminUser},
      {"ADMIN_PASSWORD", &env::adminPassword},
  }};
};

// One line of the file: trimmed, "#" comments and lines without "=" skipped, and the value cut
// at a second "=". A password hash keeps its own "=" signs ("$argon2id$v=19$m=…").
void ApplyLine(env& record, std::string_view raw) {
  std::string_view line = platform::text::TrimUnicodeSpace(raw);
  // A "#" starts a comment only at the front of a line: "APP_PORT=80 # web" gives the value "80 #
  // web".
  if (line.empty() || line.starts_with('#')) return;
  std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  // Blanks next to the "=" stay: "PAGE_SIZE = 20" gives a key that ends in a blank, matches no row
  // and is ignored, while "PAGE_SIZE= 20" gives " 20", which Check() refuses.
  const std::string_view key = line.substr(0, eq);
  std::string_view value = line.substr(eq + 1);
  // "DB_NAME=a=b" gives "a". Without a second "=", find() returns npos and substr() keeps the
  // whole value.
  if (key != "ADMIN_PASSWORD_HASH") value = value.substr(0, value.find('='));
  record.set(key, value);
}

}  // namespace

platform::Result<std::shared_ptr<const IEnv>> Init(int argc, const char* const argv[]) {
  platform::flag::FlagSet flags(argc > 0 ? argv[0] : "");
  // Held by reference because ParseOrExit() on the next line may change the option's value; a copy
  // taken here would keep the default.
  const std::string& path = flags.String("config", "../../config/.env", "path to .env config");
  flags.ParseOrExit(argc, argv);

  auto record = std::make_shared<env>();
  if (auto err = ReadLines(path, [&](std::string_view line) { ApplyLine(*record, line); })) {
    return platform::Fail(std::move(err));
  }
  if (auto err = record->Check()) return platform::Fail(std::move(err));
  return record;
}

}  // namespace blog::env
