/*
 * Stores series and the place each article holds in one, as rows of article_series with a series
 * id and a position. The lookups by article or by place, and SetPlace, work on the stored links
 * whatever the article's state, while PublicParts joins the articles and applies the visibility
 * rule. A missing link is reported as an empty optional, apart from a failed query.
 */
#include "internal/repositories/series.hpp"

#include <string>
#include <utility>

#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::Context;
using platform::Error;
using platform::Result;
using platform::mysql::Param;
using platform::mysql::Row;

// The columns are in the order ScanSeries reads them; GetAll, GetByURL and GetByID add their own
// endings.
constexpr std::string_view kSelect = "SELECT id, url, title, description FROM series";

Error ScanSeries(const Row& row, models::Series& s) {
  return row.Scan(s.ID, s.URL, s.Title, s.Description);
}

class seriesRepository final : public ISeriesRepository {
 public:
  // selectParts reads the member through this-> because the parameter that hides it has already
  // been moved from.
  seriesRepository(std::shared_ptr<platform::mysql::Pool> pool, PublicArticles visible)
      : db(std::move(pool)),
        visible(std::move(visible)),
        selectParts(
            "SELECT s.position, a.id, a.url, a.publish_time, a.title, a.preview_text, "
            "a.image, a.reading_minutes FROM article_series s JOIN article a ON a.id = "
            "s.article_id WHERE "
            "s.series_id = ? AND " +
            this->visible.Condition("a.") + " ORDER BY s.position") {}

  // The id settles the order of series that share a title.
  Result<std::vector<models::Series>> GetAll(const Context& ctx) override {
    return db->QueryList<models::Series>(ctx, std::string(kSelect) + " ORDER BY title, id", {},
                                         ScanSeries);
  }

  Result<models::Series> GetByURL(const Context& ctx, std::string_view url) override {
    return db->QueryOne<models::Series>(ctx, std::string(kSelect) + " WHERE url = ? LIMIT 1", {url},
                                        ScanSeries);
  }

  Result<models::Series> GetByID(const Context& ctx, std::int64_t id) override {
    return db->QueryOne<models::Series>(ctx, std::string(kSelect) + " WHERE id = ? LIMIT 1", {id},
                                        ScanSeries);
  }

  Result<std::int64_t> Add(const Context& ctx, const models::Series& s) override {
    return db->Exec(ctx, "INSERT INTO series (url, title, description) VALUES (?, ?, ?)",
                    {s.URL, s.Title, s.Description});
  }

  Error Delete(const Context& ctx, std::int64_t id) override {
    return Written(db->Exec(ctx, "DELETE FROM series WHERE id = ?", {id}));
  }

  // Reads a list although one row is expected, so that an article in no series is a normal empty
  // answer and not a failed lookup.
  Result<std::optional<models::SeriesPlace>> PlaceOf(const Context& ctx,
                                                     std::int64_t articleID) override {
    auto places = db->QueryList<models::SeriesPlace>(
        ctx, "SELECT series_id, position FROM article_series WHERE article_id = ?", {articleID},
        [](const Row& row, models::SeriesPlace& p) { return row.Scan(p.SeriesID, p.Position); });
    if (!places) return platform::Fail(places.error());
    if (places->empty()) return std::optional<models::SeriesPlace>();
    return std::optional(places->front());
  }

  // Gives the ids in no set order, and includes articles that readers cannot see yet.
  Result<std::vector<std::int64_t>> ArticlesInSeries(const Context& ctx) override {
    return db->QueryList<std::int64_t>(
        ctx, "SELECT article_id FROM article_series", {},
        [](const Row& row, std::int64_t& id) { return row.Scan(id); });
  }

  // Tells which article holds a position, hidden ones included, so a place can be found taken even
  // when PublicParts does not show it.
  Result<std::optional<std::int64_t>> ArticleAt(const Context& ctx,
                                                const models::SeriesPlace& place) override {
    auto ids = db->QueryList<std::int64_t>(
        ctx, "SELECT article_id FROM article_series WHERE series_id = ? AND position = ?",
        {place.SeriesID, place.Position},
        [](const Row& row, std::int64_t& id) { return row.Scan(id); });
    if (!ids) return platform::Fail(ids.error());
    if (ids->empty()) return std::optional<std::int64_t>();
    return std::optional(ids->front());
  }

  // Moves an article by deleting its link and inserting the new one; an empty place stops after
  // the delete and so takes the article out of its series. By the time an insert fails, the delete
  // has already run, so keeping the old place in that case takes a transaction around both.
  Error SetPlace(const Context& ctx, std::int64_t articleID,
                 const std::optional<models::SeriesPlace>& place) override {
    if (Error err =
            Written(db->Exec(ctx, "DELETE FROM article_series WHERE article_id = ?", {articleID})))
      return err;
    if (!place) return {};
    return Written(db->Exec(
        ctx, "INSERT INTO article_series (article_id, series_id, position) VALUES (?, ?, ?)",
        {articleID, place->SeriesID, place->Position}));
  }

  // Positions are returned as stored, not renumbered: if the parts at 1, 2 and 3 exist and the
  // second is not visible yet, the result holds 1 and 3.
  Result<std::vector<models::SeriesPart>> PublicParts(const Context& ctx,
                                                      std::int64_t seriesID) override {
    const std::string now = visible.Now();
    // The series id comes first, as its placeholder stands before the visibility condition in
    // selectParts.
    std::vector<Param> params{seriesID};
    visible.Bind(params, now);
    return db->QueryList<models::SeriesPart>(
        ctx, selectParts, params, [](const Row& row, models::SeriesPart& p) {
          models::ArticlePreview& a = p.Article;
          return row.Scan(p.Position, a.ID, a.URL, a.PublishTime, a.Title, a.PreviewText, a.Image,
                          a.ReadingMinutes);
        });
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
  // Has to stay declared ahead of selectParts, whose initializer calls Condition on it.
  const PublicArticles visible;
  const std::string selectParts;
};

}  // namespace

std::shared_ptr<ISeriesRepository> NewSeriesRepository(std::shared_ptr<platform::mysql::Pool> db,
                                                       PublicArticles visible) {
  return std::make_shared<seriesRepository>(std::move(db), std::move(visible));
}

}  // namespace blog::repositories
