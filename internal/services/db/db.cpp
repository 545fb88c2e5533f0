#include "internal/services/db/db.hpp"

namespace blog::db {

platform::Result<std::shared_ptr<platform::mysql::Pool>> Init(const IEnv& env) {
  auto pool = platform::mysql::Pool::Open({
      .user = env.GetDBUser(),
      .password = env.GetDBPassword(),
      .host = env.GetDBHost(),
      .port = env.GetDBPort(),
      .database = env.GetDBName(),
  });
  if (!pool) return pool;
  if (auto err = (*pool)->Ping(platform::Context{})) return platform::Fail(std::move(err));
  return pool;
}

}  // namespace blog::db
