#pragma once

#include "internal/platform/http/app.hpp"
#include "internal/services/writes/services.hpp"

namespace blog::handler::admin {

// The media library: the list of pictures with upload (GET shows it, POST uploads the files
// of a multipart form) and the delete confirmation.
platform::http::Handler MediaHandler(const writes::MediaServices& library);
platform::http::Handler DeleteMediaHandler(const writes::MediaServices& library);

}  // namespace blog::handler::admin
