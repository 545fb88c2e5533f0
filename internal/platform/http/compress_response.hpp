#pragma once

#include <span>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/http/headers.hpp"
#include "internal/platform/http/response.hpp"

namespace platform::http {

// Compresses a response made for this one request, in the coding of `offered` that the
// request accepts best, when its body is text of kMinCompressedSize bytes or more. Left alone:
// responses without a body, file bodies, and responses that carry an encoding, an entity tag
// or a Vary naming Accept-Encoding already (their maker chose their bytes).
void CompressResponse(const Headers& request, Response& res,
                      std::span<const compress::Encoding> offered);

}  // namespace platform::http
