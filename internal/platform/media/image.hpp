#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform::media {

// A picture recognised by its content alone.
struct ImageInfo {
  std::string_view mediaType;  // "image/png", "image/jpeg", "image/gif" or "image/webp"
  std::string_view extension;  // "png", "jpg", "gif" or "webp"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A whole PNG, JPEG, GIF or WebP file: its signature, the dimensions from its header, and a
// structure that runs to its end marker. Anything else (SVG, HTML, a file cut short, a
// picture of zero width) gives none, whatever its name or declared type says.
std::optional<ImageInfo> SniffImage(std::string_view bytes);

}  // namespace platform::media
