#pragma once

#include <string>
#include <string_view>

namespace platform::image::detail {

// A WebP file without its EXIF, XMP and ICC chunks, its extended header saying so. The WebP
// writer of the image library adds an EXIF chunk of its own whatever it is told. Anything that
// is no well-formed RIFF container comes back unchanged.
std::string WithoutMetadataChunks(std::string_view webp);

}  // namespace platform::image::detail
