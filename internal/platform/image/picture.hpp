#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace platform::image {

// What one picture may cost to decode. The pixel count is read from the header, before any
// decoding, so that a small file that claims a huge picture costs nothing.
struct Limits {
  std::uint64_t maxPixels = 50'000'000;  // of all frames together
  std::uint32_t maxFrames = 200;
  std::chrono::milliseconds timeLimit = std::chrono::seconds(20);
};

// Pictures as written by this library.
struct Encoded {
  std::string bytes;
  std::string
      mediaType;  // of what was written: image/jpeg, image/png, image/gif, image/webp, image/avif
  std::string extension;  // jpg, png, gif, webp, avif
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The refusals, recognised with Error::Is; each means nothing was made.
const Error& NotAPicture();    // no whole PNG, JPEG, GIF or WebP by its content
const Error& TooManyPixels();  // the header claims more than Limits::maxPixels
const Error& TooManyFrames();  // an animation of more than Limits::maxFrames
const Error& Undecodable();    // the header is fine, the pixels are cut short or broken
const Error& TooSlow();        // decoding and writing took longer than Limits::timeLimit

// The upload as it is served: decoded within `limits`, turned upright by its EXIF orientation,
// converted to sRGB (through its ICC profile when it has one) with 8 bits a channel, and written
// again in its own format with no metadata at all (EXIF, GPS, XMP, IPTC, ICC, comments). A GIF
// keeps its pixels and frames byte for byte: only its comments and application blocks other
// than the loop count go.
Result<Encoded> Clean(std::string_view bytes, const Limits& limits);

}  // namespace platform::image
