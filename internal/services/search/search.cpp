#include "internal/services/search/search.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "internal/platform/log/log.hpp"
#include "internal/platform/words/plain_text.hpp"
#include "internal/services/search/index_search.hpp"
#include "internal/services/search/index_store.hpp"
#include "internal/services/search/index_text.hpp"
#include "internal/services/search/query.hpp"
#include "internal/services/search/searchable.hpp"
#include "internal/services/search/snippet.hpp"

namespace blog::search {

namespace {

using platform::Context;
using platform::Error;
using platform::Result;

// Articles indexed per statement at start-up: big enough to make few round trips, small
// enough that a batch of long articles stays far below the server's packet limit.
constexpr std::int64_t kIndexBatch = 50;

models::SearchIndexRow RowOf(const models::Article& a) {
  IndexedText text = IndexText(a.Title, models::TextOf(a.PreviewText), a.Text);
  return {a.ID, std::move(text.titleWords), std::move(text.words)};
}

// The body around the first match; a preview that matches where the body does not; else the
// beginning of the preview, or of the body when there is no preview.
std::string SnippetOf(const models::Article& a, const std::vector<std::string>& stems) {
  Snippet body = MakeSnippet(platform::words::PlainText(a.Text), stems);
  if (body.matched) return std::move(body.html);
  if (!a.PreviewText) return std::move(body.html);
  Snippet preview = MakeSnippet(*a.PreviewText, stems);
  return std::move(preview.html);
}

class searchService final : public ISearchService {
 public:
  searchService(std::shared_ptr<ISearchRepository> repository, std::string indexDirectory)
      : repository_(repository), store_(std::move(indexDirectory), repository) {}

  Result<models::SearchPage> Find(const Context& ctx,
                                  const models::SearchRequest& request) override {
    if (const auto index = store_.Current()) {
      auto page = FindInIndex(*repository_, ctx, *index, request);
      if (page || !page.error().Text().starts_with("search index: ")) return page;
      // The index failed under the search (a damaged file): the database answers instead.
      if (!indexFailed_.exchange(true)) {
        platform::log::Print(page.error().Text() + "; searches go to the database meanwhile");
      }
    }
    return FindInDatabase(ctx, request.Stems, request.Offset, request.Limit);
  }

  Error Index(const Context& ctx, const models::Article& article) override {
    if (Error err = repository_->Save(ctx, RowOf(article))) return err;
    return repository_->RecordChange(ctx, article.ID);
  }

  Error Forget(const Context& ctx, std::int64_t articleID) override {
    return repository_->RecordChange(ctx, articleID);
  }

  Error CatchUp(const Context& ctx) override { return store_.CatchUp(ctx); }

  Result<std::vector<models::Article>> Related(const Context& ctx, std::int64_t articleID,
                                               std::int64_t limit) override {
    const auto index = store_.Current();
    if (!index) return std::vector<models::Article>{};
    return RelatedInIndex(*repository_, ctx, *index, articleID, limit);
  }

  void KeepIndex(std::stop_token stop, std::chrono::milliseconds period) override {
    // A rebuild that failed reads every article again: it is not tried more often than this.
    constexpr auto kPrepareAgain = std::chrono::seconds(30);
    store_.Prepare(Context{}, stop);
    auto prepared = std::chrono::steady_clock::now();
    std::mutex mu;
    std::condition_variable_any wake;
    std::unique_lock lock(mu);
    for (;;) {
      wake.wait_for(lock, stop, period, [] { return false; });
      if (stop.stop_requested()) return;
      // A failure is logged once and tried again next time; so is an index not made yet
      // (the database was away at start-up).
      if (store_.Current()) {
        (void)store_.CatchUp(Context{});
      } else if (std::chrono::steady_clock::now() - prepared >= kPrepareAgain) {
        store_.Prepare(Context{}, stop);
        prepared = std::chrono::steady_clock::now();
      }
    }
  }

  // The database's own full-text index, while this instance's index is being built.
  Result<models::SearchPage> FindInDatabase(const Context& ctx,
                                            const std::vector<std::string>& stems,
                                            std::int64_t offset, std::int64_t limit) {
    if (stems.empty()) return models::SearchPage{};
    auto hits = repository_->Find(ctx, AllWordsTerms(stems), AnyWordTerms(stems), offset, limit);
    if (!hits) return platform::Fail(hits.error());
    auto articles = repository_->GetByIDs(ctx, hits->IDs);
    if (!articles) return platform::Fail(articles.error());
    auto tags = repository_->GetTagsByArticleIDs(ctx, hits->IDs);
    if (!tags) return platform::Fail(tags.error());

    std::unordered_map<std::int64_t, models::SearchResult> byID;
    for (models::Article& a : *articles) {
      // Read after the ranking: an article that readers may no longer find is left out.
      if (!IsSearchable(a)) continue;
      std::string snippet = SnippetOf(a, stems);
      const std::int64_t id = a.ID;
      byID.emplace(id, models::SearchResult{std::move(a), {}, std::move(snippet)});
    }
    for (auto& [id, tag] : *tags) {
      if (auto it = byID.find(id); it != byID.end()) it->second.Tags.push_back(std::move(tag));
    }
    models::SearchPage page;
    page.Total = hits->Total;
    for (std::int64_t id : hits->IDs) {
      if (auto it = byID.find(id); it != byID.end()) page.Results.push_back(std::move(it->second));
    }
    return page;
  }

  Result<std::int64_t> IndexMissing(const Context& ctx, std::stop_token stop) override {
    std::int64_t indexed = 0;
    std::int64_t after = 0;
    while (!stop.stop_requested()) {
      auto batch = repository_->GetUnindexed(ctx, after, kIndexBatch);
      if (!batch) return platform::Fail(batch.error());
      if (batch->empty()) return indexed;
      std::vector<models::SearchIndexRow> rows;
      rows.reserve(batch->size());
      for (const models::Article& a : *batch) rows.push_back(RowOf(a));
      if (Error err = repository_->AddMissing(ctx, rows)) return platform::Fail(err);
      indexed += static_cast<std::int64_t>(rows.size());
      after = batch->back().ID;
    }
    return indexed;
  }

 private:
  std::shared_ptr<ISearchRepository> repository_;
  IndexStore store_;
  std::atomic<bool> indexFailed_{false};  // logged once
};

}  // namespace

std::shared_ptr<ISearchService> Init(std::shared_ptr<ISearchRepository> repository,
                                     std::string indexDirectory) {
  return std::make_shared<searchService>(std::move(repository), std::move(indexDirectory));
}

}  // namespace blog::search
