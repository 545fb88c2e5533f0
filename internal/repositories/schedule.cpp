/*
 * Answers one question for scheduled publishing: when the next active article becomes due after a
 * given time.
 */
#include "internal/repositories/schedule.hpp"

#include <utility>

namespace blog::repositories {

namespace {

using platform::mysql::Row;

class articleScheduleRepository final : public IArticleScheduleRepository {
 public:
  explicit articleScheduleRepository(std::shared_ptr<platform::mysql::Pool> pool)
      : db(std::move(pool)) {}

  platform::Result<std::optional<std::string>> NextPublication(const platform::Context& ctx,
                                                               std::string_view after) override {
    // MIN without GROUP BY gives one row even when nothing matches, holding NULL, so "nothing
    // scheduled" arrives as an empty optional in a found row. The comparison is strict: passing a
    // returned time back in moves on to the next later one.
    return db->QueryOne<std::optional<std::string>>(
        ctx,
        "SELECT DATE_FORMAT(MIN(publish_time), '%Y-%m-%d %H:%i:%s') FROM article WHERE "
        "is_active = 1 AND publish_time > ?",
        {after}, [](const Row& row, std::optional<std::string>& at) { return row.Scan(at); });
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<IArticleScheduleRepository> NewArticleScheduleRepository(
    std::shared_ptr<platform::mysql::Pool> db) {
  return std::make_shared<articleScheduleRepository>(std::move(db));
}

}  // namespace blog::repositories
