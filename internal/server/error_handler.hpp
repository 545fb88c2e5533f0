#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::server {

// The one error handler: the not-found page for a 404, otherwise the internal-error page and,
// when the error has a text, a failure mail to the administrator with the real status code.
// The page goes out with the real status code.
platform::http::ErrorHandler initErrorHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::server
