#pragma once

#include <vector>

#include "internal/interfaces/service_provider.hpp"
#include "internal/server/operations/operations.hpp"

namespace blog::server::operations {

// The services' families of the metrics page: the page-data cache, the database pool and the
// failure mails.
std::vector<MetricsSource> ServiceSources(const IServiceProvider& sp);

}  // namespace blog::server::operations
