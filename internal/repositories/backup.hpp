#pragma once

#include <memory>

#include "internal/interfaces/backup.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

// The statements of export and restore over the shared pool. Table and column names come from
// the export's own list of tables, never from a file.
std::shared_ptr<IBackupRepository> NewBackupRepository(std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
