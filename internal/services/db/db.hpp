#pragma once

#include <memory>

#include "internal/interfaces/env.hpp"
#include "internal/interfaces/transactions.hpp"
#include "internal/platform/error/error.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::db {

// Opens the process's one connection pool with the configured login, pings the server once,
// which leaves one idle connection behind, and applies the pending schema migrations of
// ../../db/migrations. Any failure comes back unchanged.
platform::Result<std::shared_ptr<platform::mysql::Pool>> Init(const IEnv& env);

// A pool with the configured login and nothing done on it yet.
platform::Result<std::shared_ptr<platform::mysql::Pool>> OpenPool(const IEnv& env);

// Transactions over the pool that the repositories share.
std::shared_ptr<ITransactions> NewTransactions(std::shared_ptr<platform::mysql::Pool> pool);

}  // namespace blog::db
