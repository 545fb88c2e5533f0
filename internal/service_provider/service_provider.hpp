#pragma once

#include <memory>

#include "internal/interfaces/clock.hpp"
#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/error/error.hpp"

namespace blog::service_provider {

// Builds every service once, in the fixed start-up order: configuration (which reads the
// command line), database pool, the three repositories over that one pool, cache, mailer.
// A help request or a bad command line ends the process inside; any other failure is returned.
// Everything that depends on the time now reads it from `clock`.
platform::Result<std::shared_ptr<const IServiceProvider>> Init(
    int argc, const char* const argv[],
    std::shared_ptr<const IClock> clock = std::make_shared<SystemClock>());

}  // namespace blog::service_provider
