#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/error/error.hpp"

namespace blog::service_provider {

// Builds every service once, in the fixed start-up order: configuration (which reads the
// command line), database pool, the three repositories over that one pool, cache, mailer.
// A help request or a bad command line ends the process inside; any other failure is returned.
platform::Result<std::shared_ptr<const IServiceProvider>> Init(int argc, const char* const argv[]);

}  // namespace blog::service_provider
