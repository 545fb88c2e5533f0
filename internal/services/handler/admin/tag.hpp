#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler::admin {

// The tag pages of the administration area: list, add, edit and delete confirmation.
platform::http::Handler TagHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler AddTagHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler EditTagHandler(std::shared_ptr<const IServiceProvider> sp);
platform::http::Handler DeleteTagHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler::admin
