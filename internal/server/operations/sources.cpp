/*
 * Supplies the metric families that describe the blog's services. ServiceSources looks up the
 * statistics service once and returns three callbacks over it, for the page cache, the database
 * pool and the failure mails. The numbers are fetched when a callback runs, so the page shows the
 * state at that moment and not the state at start-up.
 */
#include "internal/server/operations/sources.hpp"

namespace blog::server::operations {

namespace {

using platform::prometheus::Exposition;

// Writes a family that has a single sample without labels; name is used twice so that the header
// and the sample agree.
void One(Exposition& out, std::string_view name, std::string_view type, std::string_view help,
         double value) {
  out.Family(name, type, help);
  out.Sample(name, value);
}

void WriteCache(const IStats& stats, Exposition& out) {
  // Taken once, so all the samples below come from the same reading.
  const CacheStats cache = stats.Cache();
  out.Family("blog_page_cache_lookups_total", "counter", "Page-data cache look-ups, by result.");
  out.Sample("blog_page_cache_lookups_total", {{"result", "hit"}}, static_cast<double>(cache.hits));
  out.Sample("blog_page_cache_lookups_total", {{"result", "miss"}},
             static_cast<double>(cache.misses));
  One(out, "blog_page_cache_entries", "gauge", "Pages held in the page-data cache.",
      static_cast<double>(cache.entries));
  One(out, "blog_page_cache_bytes", "gauge",
      "Bytes held in the page-data cache: page data and the pages rendered from it.",
      static_cast<double>(cache.bytes));
  // These bytes are already inside blog_page_cache_bytes, so adding the two gauges would count
  // them twice.
  One(out, "blog_page_cache_rendered_bytes", "gauge",
      "The part of blog_page_cache_bytes held by rendered pages and their compressed forms.",
      static_cast<double>(cache.madeBytes));
}

void WritePool(const IStats& stats, Exposition& out) {
  const PoolStats pool = stats.Pool();
  One(out, "blog_db_connections_open", "gauge", "Database connections open.",
      static_cast<double>(pool.open));
  One(out, "blog_db_connections_idle", "gauge", "Database connections kept idle in the pool.",
      static_cast<double>(pool.idle));
  // One family split by an outcome label: summing over the label gives the total, and the error
  // share comes from the same family.
  out.Family("blog_db_statements_total", "counter", "Database statements run, by outcome.");
  out.Sample("blog_db_statements_total", {{"outcome", "ok"}}, static_cast<double>(pool.succeeded));
  out.Sample("blog_db_statements_total", {{"outcome", "error"}}, static_cast<double>(pool.failed));
}

void WriteFailureMails(const IStats& stats, Exposition& out) {
  const MailStats mails = stats.FailureMails();
  out.Family(
      "blog_failure_mails_total", "counter",
      "Failures reported to the administrator, by what became of them: mails sent or failed, "
      "repeats coalesced into a summary, failures dropped while the queue was full.");
  out.Sample("blog_failure_mails_total", {{"outcome", "sent"}}, static_cast<double>(mails.sent));
  out.Sample("blog_failure_mails_total", {{"outcome", "failed"}},
             static_cast<double>(mails.failed));
  out.Sample("blog_failure_mails_total", {{"outcome", "coalesced"}},
             static_cast<double>(mails.coalesced));
  out.Sample("blog_failure_mails_total", {{"outcome", "dropped"}},
             static_cast<double>(mails.dropped));
}

}  // namespace

// The callbacks keep a reference to the statistics object and do not own it or the provider. The
// provider must therefore outlive the returned sources and whatever they are handed to.
std::vector<MetricsSource> ServiceSources(const IServiceProvider& sp) {
  const IStats& stats = sp.GetStatsService();
  return {
      [&stats](Exposition& out) { WriteCache(stats, out); },
      [&stats](Exposition& out) { WritePool(stats, out); },
      [&stats](Exposition& out) { WriteFailureMails(stats, out); },
  };
}

}  // namespace blog::server::operations
