/*
 * Declares the maker of the admin audit log's storage over a shared pool.
 */
#pragma once

#include <memory>

#include "internal/interfaces/audit.hpp"
#include "internal/platform/mysql/pool.hpp"

namespace blog::repositories {

std::shared_ptr<IAuditRepository> NewAuditRepository(std::shared_ptr<platform::mysql::Pool> db);

}  // namespace blog::repositories
