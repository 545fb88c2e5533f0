/*
 * Init opens the pool through OpenPool, then pings and migrates it, so a pool it returns has
 * answered once and has its migrations applied; NewTransactions wraps such a pool for callers that
 * need several statements to succeed or fail together.
 */
#include "internal/services/db/db.hpp"

namespace blog::db {

namespace {

// Relative to the working directory, like the templates and the static files.
constexpr std::string_view kMigrations = "../../db/migrations";

class transactions final : public ITransactions {
 public:
  explicit transactions(std::shared_ptr<platform::mysql::Pool> pool) : db(std::move(pool)) {}

  platform::Error InTransaction(
      const platform::Context& ctx,
      const std::function<platform::Error(const platform::Context&)>& body) override {
    // The pool runs the whole transaction; its error goes back as it is.
    return db->InTransaction(ctx, body);
  }

 private:
  std::shared_ptr<platform::mysql::Pool> db;
};

}  // namespace

platform::Result<std::shared_ptr<platform::mysql::Pool>> OpenPool(const IEnv& env) {
  return platform::mysql::Pool::Open({
      .user = env.GetDBUser(),
      .password = env.GetDBPassword(),
      .host = env.GetDBHost(),
      .port = env.GetDBPort(),
      .database = env.GetDBName(),
      .statement_cache = env.GetDBStatementCache(),
      .max_idle = env.GetDBIdleConnections(),
  });
}

platform::Result<std::shared_ptr<platform::mysql::Pool>> Init(const IEnv& env) {
  auto pool = OpenPool(env);
  if (!pool) return pool;
  // Pinged before migrating, so that a server that does not answer is reported before any schema
  // work begins.
  if (auto err = (*pool)->Ping(platform::Context{})) return platform::Fail(std::move(err));
  if (auto err = (*pool)->Migrate(kMigrations)) return platform::Fail(std::move(err));
  return pool;
}

std::shared_ptr<ITransactions> NewTransactions(std::shared_ptr<platform::mysql::Pool> pool) {
  return std::make_shared<transactions>(std::move(pool));
}

}  // namespace blog::db
