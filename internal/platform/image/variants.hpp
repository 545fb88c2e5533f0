#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "internal/platform/image/picture.hpp"

namespace platform::image {

// The widths that pages offer. A picture gets those below its own width and one at its own
// width when that is below the largest: never a copy larger than it is.
inline constexpr std::array<std::uint32_t, 4> kVariantWidths = {480, 960, 1440, 2048};
// The crop that link previews show.
inline constexpr std::uint32_t kCoverWidth = 1200;
inline constexpr std::uint32_t kCoverHeight = 630;

struct Variant {
  enum class Purpose { kWidth, kCover };
  Purpose purpose = Purpose::kWidth;
  Encoded picture;
};

// The copies of a picture that Clean made: at each width, WebP and, for a still picture, AVIF
// (an animated GIF gets animated WebP copies only); and a JPEG cover of 1200x630, cut from the
// middle of the picture, or smaller in the same shape when the picture is. No copy carries
// metadata.
Result<std::vector<Variant>> MakeVariants(std::string_view cleaned, const Limits& limits);

}  // namespace platform::image
