#pragma once

#include <memory>

#include "internal/interfaces/imports.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

// The import keys and the old addresses over the shared pool.
std::shared_ptr<IImportRepository> NewImportRepository(std::shared_ptr<platform::mysql::Pool> db);
std::shared_ptr<IOldAddressRepository> NewOldAddressRepository(
    std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
