/*
 * Keeps the shared generation as a number in the row with id 1 of cache_generation, where a bump
 * adds one and a read fetches the value.
 */
#include "internal/services/db/cache_generation.hpp"

namespace blog::db {

namespace {

class cacheGeneration final : public ICacheGeneration {
 public:
  explicit cacheGeneration(std::shared_ptr<platform::mysql::Pool> pool) : db(std::move(pool)) {}

  platform::Error Bump(const platform::Context& ctx) override {
    // The server does the addition in one statement, so two instances that bump at once both
    // count; reading here and writing back could lose one.
    auto done =
        db->Exec(ctx, "UPDATE cache_generation SET generation = generation + 1 WHERE id = 1", {});
    return done ? platform::Error{} : done.error();
  }

  platform::Result<std::uint64_t> Read(const platform::Context& ctx) override {
    std::int64_t generation = 0;
    auto err = db->QueryRow(ctx, "SELECT generation FROM cache_generation WHERE id = 1", {},
                            [&](const platform::mysql::Row& row) { return row.Scan(generation); });
    if (err) return platform::Fail(std::move(err));
    // Scanned as signed, handed out unsigned.
    return static_cast<std::uint64_t>(generation);
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

std::shared_ptr<ICacheGeneration> NewCacheGeneration(std::shared_ptr<platform::mysql::Pool> pool) {
  return std::make_shared<cacheGeneration>(std::move(pool));
}

}  // namespace blog::db
