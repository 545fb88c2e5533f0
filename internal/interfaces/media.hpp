#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "internal/models/media.hpp"
#include "internal/platform/context/context.hpp"
#include "internal/platform/error/error.hpp"

namespace blog {

// The pictures of the media library, bytes included, in the database.
class IMediaRepository {
 public:
  virtual ~IMediaRepository() = default;
  // Stores the picture and returns its id. `m.ID` is not used.
  virtual platform::Result<std::int64_t> Add(const platform::Context& ctx, const models::Media& m,
                                             std::string_view bytes) = 0;
  virtual platform::Error Delete(const platform::Context& ctx, std::int64_t id) = 0;
  // Newest first.
  virtual platform::Result<std::vector<models::Media>> GetAll(const platform::Context& ctx) = 0;
  // The no-rows error when no picture has these bytes.
  virtual platform::Result<models::Media> GetBySha256(const platform::Context& ctx,
                                                      std::string_view sha256) = 0;
  // The no-rows error when no picture has the id.
  virtual platform::Result<models::MediaFile> GetFile(const platform::Context& ctx,
                                                      std::int64_t id) = 0;
};

}  // namespace blog
