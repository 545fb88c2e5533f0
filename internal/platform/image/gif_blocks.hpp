#pragma once

#include <string>
#include <string_view>

namespace platform::image::detail {

// A whole GIF without its comment blocks and application blocks, the loop count's excepted
// (NETSCAPE2.0, ANIMEXTS1.0); frames, palettes and timing stay byte for byte. `gif` must be a
// file that SniffImage accepts.
std::string WithoutMetadataBlocks(std::string_view gif);

}  // namespace platform::image::detail
