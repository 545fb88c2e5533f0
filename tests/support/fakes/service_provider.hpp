#pragma once

#include <string>
#include <utility>
#include <vector>

#include "internal/interfaces/service_provider.hpp"
#include "tests/support/fakes/services.hpp"

namespace test_support {

// Sends nothing.
struct FakeMailer : blog::IMailer {
  // An empty error means success, so callers go on as if the mail had left.
  platform::Error Send(std::string_view, std::string_view, std::string_view) override { return {}; }
};

// Keeps the reports, code and text.
struct FakeFailureMailer : blog::IFailureMailer {
  // In the order reported, with duplicates kept: two reports of code 500 give two entries.
  std::vector<std::pair<int, std::string>> reports;
  // The pair stores its own copy of the text, because the view may point to memory that is gone
  // after the call.
  void Report(int code, std::string_view text) override { reports.emplace_back(code, text); }
  // Nothing is queued, so there is nothing to wait for and the time limit is unused.
  void Drain(std::chrono::milliseconds) override {}
};

// Value-initialised figures on each call; activity in the other fakes does not show in them.
struct FakeStats : blog::IStats {
  blog::CacheStats Cache() const override { return {}; }
  blog::PoolStats Pool() const override { return {}; }
  blog::MailStats FailureMails() const override { return {}; }
};

// Remembers nothing and knows no old address.
struct FakeImports : blog::IImportRepository, blog::IOldAddressRepository {
  // No match is a successful result with an empty optional. It stays so after RememberArticle, so
  // importing the same item twice looks like two first imports.
  platform::Result<std::optional<std::int64_t>> FindArticle(const platform::Context&,
                                                            std::string_view,
                                                            std::string_view) override {
    return std::nullopt;
  }
  platform::Error RememberArticle(const platform::Context&, std::string_view, std::string_view,
                                  std::int64_t) override {
    return {};
  }
  platform::Result<bool> AddOldAddress(const platform::Context&, std::string_view,
                                       std::optional<std::int64_t>,
                                       std::optional<std::int64_t>) override {
    // The same answer when an address is added a second time, as nothing is kept to compare with.
    return true;
  }
  platform::Result<std::optional<blog::OldAddressTarget>> Find(const platform::Context&,
                                                               std::string_view) override {
    return std::nullopt;
  }
};

// Holds no rows.
struct FakeBackup : blog::IBackupRepository {
  platform::Result<std::vector<blog::TableRow>> Read(const platform::Context&,
                                                     const blog::TableSpec&, const blog::TableRow&,
                                                     std::size_t) override {
    return std::vector<blog::TableRow>();
  }
  platform::Error Insert(const platform::Context&, const blog::TableSpec&,
                         const std::vector<blog::TableRow>&) override {
    return {};
  }
  platform::Result<bool> IsEmpty(const platform::Context&, const blog::TableSpec&) override {
    // Still true after Insert, which drops its rows.
    return true;
  }
  platform::Error DeleteAll(const platform::Context&, const blog::TableSpec&) override {
    return {};
  }
  platform::Error MarkArticlesChanged(const platform::Context&) override { return {}; }
};

// The container over the fakes: each getter hands out the fake of its service.
struct FakeServiceProvider : blog::IServiceProvider {
  Fakes& fakes;
  // The getters are const but return non-const references, which a plain member would not allow;
  // hence `mutable`. `stats` does without it because its getter returns a const reference.
  mutable FakeMailer mailer;
  mutable FakeFailureMailer failureMailer;
  FakeStats stats;
  mutable FakeImports imports;
  mutable FakeBackup backup;

  explicit FakeServiceProvider(Fakes& f) : fakes(f) {}

  // No `mutable` is needed for what `fakes` refers to: a const member function cannot rebind the
  // reference, but may pass on the object behind it as non-const.
  blog::IArticleRepository& GetArticleRepository() const override { return fakes.articles; }
  blog::IArticleTagRepository& GetArticleTagRepository() const override { return fakes.links; }
  blog::IArticleMarkdownRepository& GetArticleMarkdownRepository() const override {
    return fakes.markdown;
  }
  blog::IMediaRepository& GetMediaRepository() const override { return fakes.media; }
  blog::ICache& GetCacheService() const override { return fakes.cache; }
  const blog::IEnv& GetEnvService() const override { return fakes.env; }
  blog::IMailer& GetMailerService() const override { return mailer; }
  blog::IFailureMailer& GetFailureMailer() const override { return failureMailer; }
  blog::ITagRepository& GetTagRepository() const override { return fakes.tags; }
  blog::ITransactions& GetTransactions() const override { return fakes.transactions; }
  blog::ICacheGeneration& GetCacheGeneration() const override { return fakes.generation; }
  blog::IAuditRepository& GetAuditRepository() const override { return fakes.audit; }
  const blog::IStats& GetStatsService() const override { return stats; }
  blog::ISearchService& GetSearchService() const override { return fakes.search; }
  blog::IArticleRevisionRepository& GetArticleRevisionRepository() const override {
    return fakes.revisions;
  }
  // Returns a shared owner, so code that keeps the clock can use it even after the provider is
  // gone.
  std::shared_ptr<const blog::IClock> GetClock() const override { return clock; }
  blog::ISeriesRepository& GetSeriesRepository() const override { return fakes.series; }
  blog::IArticleReadingRepository& GetArticleReadingRepository() const override {
    return fakes.reading;
  }
  // Real time by default. A test that needs a fixed time assigns another IClock before the code
  // under test calls GetClock, since a pointer already taken keeps the old clock.
  std::shared_ptr<const blog::IClock> clock = std::make_shared<blog::SystemClock>();
  blog::IImportRepository& GetImportRepository() const override { return imports; }
  // The same object as GetImportRepository, seen through its other interface.
  blog::IOldAddressRepository& GetOldAddressRepository() const override { return imports; }
  blog::IBackupRepository& GetBackupRepository() const override { return backup; }
  blog::IPictureService& GetPictureService() const override { return fakes.pictures; }
};

}  // namespace test_support
