#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler::admin {

// The media library: the list of pictures with upload (GET shows it, POST uploads the files
// of a multipart form) and the delete confirmation.
platform::http::Handler MediaHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler DeleteMediaHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler::admin
