#pragma once

#include <memory>

#include "internal/interfaces/service_provider.hpp"
#include "internal/platform/http/app.hpp"

namespace blog::handler {

// A picture of the media library at /media/<id>-<name>.<ext>, or one of its copies
// (/media/<id>-<name>.<width>.webp or .avif, /media/<id>-<name>.cover.jpg): its bytes with the
// media type they were written in, an ETag and a year's immutable caching, from memory once read.
// An id that no picture has gives the not-found page. A picture that would take the pictures in
// memory past their bound (see PictureMemory) is refused with 503 and a Retry-After until some are
// let go.
platform::http::Handler MediaFileHandler(std::shared_ptr<const IServiceProvider> sp);

}  // namespace blog::handler
