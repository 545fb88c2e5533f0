#pragma once

#include <cstdint>
#include <span>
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

  // The pictures of these ids that exist, in no particular order.
  virtual platform::Result<std::vector<models::Media>> GetByIDs(
      const platform::Context& ctx, std::span<const std::int64_t> ids) = 0;
  // The pictures whose processing is not done, oldest first.
  virtual platform::Result<std::vector<models::Media>> GetUnprocessed(
      const platform::Context& ctx) = 0;
  // Puts the written-again bytes in place of those stored as uploaded: type, size, width,
  // height, digest and stage come from `m`. The no-rows error when the picture is gone.
  virtual platform::Error ReplaceFile(const platform::Context& ctx, const models::Media& m,
                                      std::string_view bytes) = 0;
  // The picture's copies become these, and its processing done. The no-rows error when the
  // picture is gone.
  virtual platform::Error SetVariants(const platform::Context& ctx, std::int64_t id,
                                      const std::vector<models::MediaVariantFile>& variants) = 0;
  // The copies of these pictures, without their bytes.
  virtual platform::Result<std::vector<models::MediaVariant>> GetVariants(
      const platform::Context& ctx, std::span<const std::int64_t> ids) = 0;
  // One copy's bytes; the no-rows error when there is none.
  virtual platform::Result<models::MediaFile> GetVariantFile(const platform::Context& ctx,
                                                             const models::MediaVariant& key) = 0;
};

}  // namespace blog
