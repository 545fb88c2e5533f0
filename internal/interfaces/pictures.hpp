#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "internal/models/media.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The processing of the media library's pictures, on worker threads of its own so that the
// server's loops keep serving pages and the memory it takes stays bounded.
class IPictureService {
 public:
  virtual ~IPictureService() = default;
  // An upload as it is stored and served: upright, in sRGB, without metadata, decoded within
  // the limits; a refusal is one of platform/image's (NotAPicture, TooManyPixels, ...). The
  // caller waits; on a fiber its loop serves others meanwhile.
  virtual platform::Result<models::EncodedPicture> Clean(std::string_view bytes) = 0;
  // Makes the copies of the stored picture `id` from the bytes Clean gave and stores them, off
  // the caller's path; pages built after that offer them.
  virtual void MakeVariantsSoon(std::int64_t id, std::string cleaned) = 0;
  // Brings every stored picture whose processing is not done to the end (cleaned, its copies
  // made), one after another, stopping between two when asked; the number brought.
  virtual platform::Result<std::int64_t> ProcessStored(const platform::Context& ctx,
                                                       std::stop_token stop) = 0;
};

}  // namespace blog
