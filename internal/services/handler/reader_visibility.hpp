#pragma once

#include "internal/helpers/visibility/visibility.hpp"
#include "internal/interfaces/service_provider.hpp"

namespace blog::handler {

// Which articles readers see now, by the container's setting and clock.
inline visibility::Visibility ReaderVisibility(const IServiceProvider& sp) {
  return {sp.GetEnvService().IsScheduledPublishingEnabled(), sp.GetClock()};
}

}  // namespace blog::handler
