#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "internal/models/media.hpp"

namespace blog::handler {

// What the last segment of a picture's address names: "<id>-<name>.<ext>" the picture itself,
// "<id>-<name>.<width>.webp" or ".avif" a copy at that width, "<id>-<name>.cover.jpg" its
// cover. Names never hold a dot, so the forms do not overlap.
struct MediaSegment {
  std::int64_t id = 0;
  std::optional<models::MediaVariant> variant;  // its MediaID, Purpose, MediaType and Width
  // One number per picture and copy, for the caches that keep them by number.
  std::int64_t memoryKey = 0;
};

std::optional<MediaSegment> ParseMediaSegment(std::string_view segment);

}  // namespace blog::handler
