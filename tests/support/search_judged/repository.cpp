/*
 * Copies the judged articles, their tags and the links between them into vectors once, in the
 * constructor, and answers the reading calls from those. Nothing changes afterwards, so repeated
 * reads give the same rows in the same order. Calls that would write, or query a stored index,
 * return an error instead, which shows a test at once that it took a path this repository does not
 * serve.
 */
#include <algorithm>
#include <map>

#include "tests/support/search_judged/judged_set.hpp"

namespace test_support::judged {

namespace {

using platform::Context;
using platform::Error;
using platform::Result;

Error NotHere() { return Error("the judged set's repository keeps no database rows"); }

class MemoryRepository final : public blog::ISearchRepository {
 public:
  explicit MemoryRepository(std::string name) : name_(std::move(name)) {
    std::map<std::string, std::int64_t> tagIDs;
    std::int64_t id = 0;
    for (const Article& a : Articles()) {
      blog::models::Article m;
      m.ID = ++id;
      m.URL = a.url;
      m.Title = a.title;
      m.Text = a.text;
      // The same fixed time for all articles, so results cannot depend on the clock or on age.
      m.PublishTime = "2026-01-01 00:00:00";
      m.IsActive = true;
      articles_.push_back(m);
      for (const std::string& name : a.tags) {
        // emplace keeps the id of a name already present. Articles tagged (sql, go) and (go, css)
        // give sql 1, go 2 and css 3, and go is added to the tag list once.
        auto [it, added] = tagIDs.emplace(name, static_cast<std::int64_t>(tagIDs.size() + 1));
        if (added) tags_.push_back({it->second, name, "tag-" + std::to_string(it->second)});
        // Tag ids run from 1 in the order of the list, so the tag with id n stands at index n - 1.
        links_.emplace_back(m.ID, tags_[static_cast<std::size_t>(it->second - 1)]);
      }
    }
  }

  Error Save(const Context&, const blog::models::SearchIndexRow&) override { return NotHere(); }
  Error AddMissing(const Context&, const std::vector<blog::models::SearchIndexRow>&) override {
    return NotHere();
  }
  Result<std::vector<blog::models::Article>> GetUnindexed(const Context&, std::int64_t,
                                                          std::int64_t) override {
    return platform::Fail(NotHere());
  }
  Result<blog::models::SearchHits> Find(const Context&, std::string_view, std::string_view,
                                        std::int64_t, std::int64_t) override {
    return platform::Fail(NotHere());
  }
  Result<std::vector<blog::models::Article>> GetByIDs(
      const Context&, const std::vector<std::int64_t>& ids) override {
    std::vector<blog::models::Article> out;
    // Walking the articles rather than the ids gives id order whatever order was asked for; a
    // repeated id gives one row and an unknown id none.
    for (const auto& a : articles_) {
      if (std::ranges::find(ids, a.ID) != ids.end()) out.push_back(a);
    }
    return out;
  }
  Result<std::vector<std::pair<std::int64_t, blog::models::Tag>>> GetTagsByArticleIDs(
      const Context&, const std::vector<std::int64_t>& ids) override {
    std::vector<std::pair<std::int64_t, blog::models::Tag>> out;
    // Links were added article by article, so an article's tags come together, in the order it
    // lists them.
    for (const auto& link : links_) {
      if (std::ranges::find(ids, link.first) != ids.end()) out.push_back(link);
    }
    return out;
  }
  Result<std::vector<blog::models::Tag>> GetTags(const Context&) override { return tags_; }
  Result<std::vector<blog::models::Article>> GetArticlesAfter(const Context&, std::int64_t after,
                                                              std::int64_t limit) override {
    std::vector<blog::models::Article> out;
    for (const auto& a : articles_) {
      // `after` is exclusive, and ids rise along the list, so the last id of a page starts the
      // next: with limit 2, after 0 gives 1 and 2, after 2 gives 3 and 4. Past the end the page is
      // empty.
      if (a.ID > after && static_cast<std::int64_t>(out.size()) < limit) out.push_back(a);
    }
    return out;
  }
  Result<std::vector<blog::models::Article>> GetSearchStates(const Context&) override {
    return articles_;
  }
  Error RecordChange(const Context&, std::int64_t) override { return NotHere(); }
  Result<blog::models::SearchChanges> GetChanges(const Context&, std::uint64_t after,
                                                 std::int64_t) override {
    // Handing back the caller's own position with no ids says that nothing has changed since.
    return blog::models::SearchChanges{.ArticleIDs = {}, .Latest = after};
  }
  Result<std::uint64_t> LatestChange(const Context&) override { return 0; }
  Result<std::string> DatabaseName(const Context&) override { return name_; }

 private:
  std::string name_;
  std::vector<blog::models::Article> articles_;
  std::vector<blog::models::Tag> tags_;
  std::vector<std::pair<std::int64_t, blog::models::Tag>> links_;
};

}  // namespace

// Each call builds a separate repository with its own copy of the articles.
std::shared_ptr<blog::ISearchRepository> Repository(std::string databaseName) {
  return std::make_shared<MemoryRepository>(std::move(databaseName));
}

}  // namespace test_support::judged
