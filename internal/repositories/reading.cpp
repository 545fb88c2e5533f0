/*
 * Stores reading minutes on article rows and finds the articles whose minutes are still NULL. A
 * row that Set has filled no longer matches WithoutMinutes, so a pass over the table that is
 * stopped halfway can start again from id 0 without repeating finished work.
 */
#include "internal/repositories/reading.hpp"

#include <utility>

#include "internal/repositories/written.hpp"

namespace blog::repositories {

namespace {

using platform::mysql::Row;

class articleReadingRepository final : public IArticleReadingRepository {
 public:
  explicit articleReadingRepository(std::shared_ptr<platform::mysql::Pool> pool)
      : db(std::move(pool)) {}

  platform::Error Set(const platform::Context& ctx, std::int64_t articleID,
                      std::int64_t minutes) override {
    return Written(
        db->Exec(ctx, "UPDATE article SET reading_minutes = ? WHERE id = ?", {minutes, articleID}));
  }

  // Pages by id, not by offset, so rows filled between calls shift nothing. If articles 3, 5 and 9
  // lack minutes, a limit of 2 after 0 gives 3 and 5, and after 5 gives 9. The models carry just
  // ID and Text.
  platform::Result<std::vector<models::Article>> WithoutMinutes(const platform::Context& ctx,
                                                                std::int64_t afterID,
                                                                std::int64_t limit) override {
    return db->QueryList<models::Article>(
        ctx,
        "SELECT id, text FROM article WHERE id > ? AND reading_minutes IS NULL ORDER BY id "
        "LIMIT ?",
        {afterID, limit},
        [](const Row& row, models::Article& a) { return row.Scan(a.ID, a.Text); });
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IArticleReadingRepository> NewArticleReadingRepository(
    std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<articleReadingRepository>(std::move(db));
}

}  // namespace blog::repositories
