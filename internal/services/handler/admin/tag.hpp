#pragma once

#include "internal/platform/http/app.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::handler::admin {

// The tag pages of the administration area: list, add, edit and delete confirmation.
platform::http::Handler TagHandler(const writes::TagServices& services);
platform::http::Handler AddTagHandler(const writes::TagServices& services);
platform::http::Handler EditTagHandler(const writes::TagServices& services);
platform::http::Handler DeleteTagHandler(const writes::TagServices& services);

}  // namespace blog::handler::admin
