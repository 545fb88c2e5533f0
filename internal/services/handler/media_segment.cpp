/*
 * Parses the last segment of a picture's address into an id, an optional copy description and a
 * numeric memory key. The leading digits give the id, and the last two dot-separated parts decide
 * between original, cover and sized copy. Any form it does not accept gives nullopt.
 */
#include "internal/services/handler/media_segment.hpp"

#include "internal/platform/text/integer.hpp"

namespace blog::handler {

namespace {

// Copies are never wider than this, which leaves the key 12 bits for the width.
constexpr std::int64_t kWidestCopy = 4095;
enum Kind : std::int64_t { kOriginal = 0, kWebp = 1, kAvif = 2, kCover = 3 };

// The kind takes the low 2 bits, the width the 12 above, and the id starts at bit 16, so the
// fields cannot overlap. Id 7 at width 640 in WebP gives 458752 + 2560 + 1 = 461313.
std::int64_t MemoryKey(std::int64_t id, std::int64_t width, Kind kind) {
  return id << 16 | width << 2 | kind;
}

}  // namespace

std::optional<MediaSegment> ParseMediaSegment(std::string_view segment) {
  const std::size_t digits = segment.find_first_not_of("0123456789");
  const std::string_view idText = segment.substr(0, digits);
  // Digits alone pass, as does "7-cat.png", but "7cat.png" does not.
  if (idText.empty() || (digits != std::string_view::npos && segment[digits] != '-'))
    return std::nullopt;
  const std::optional<std::int64_t> id = platform::text::ParseInt64(idText);
  // An id below 2^46 stays below 2^62 after the shift by 16, within the signed range.
  if (!id || *id >= (std::int64_t{1} << 46)) return std::nullopt;
  MediaSegment out{.id = *id, .variant = std::nullopt, .memoryKey = MemoryKey(*id, 0, kOriginal)};

  const std::size_t last = segment.rfind('.');
  const std::size_t first = segment.find('.');
  if (last == std::string_view::npos || first == last) return out;  // the picture itself
  // In "7-cat.640.webp" this finds the dot before "640", which becomes the part to interpret.
  const std::size_t before = segment.rfind('.', last - 1);
  const std::string_view what = segment.substr(before + 1, last - before - 1);
  const std::string_view extension = segment.substr(last + 1);
  models::MediaVariant v;
  v.MediaID = *id;
  Kind kind;
  if (what == "cover" && extension == "jpg") {
    v.Purpose = models::kCoverVariant;
    v.MediaType = "image/jpeg";
    kind = kCover;
  } else {
    const std::optional<std::int64_t> width =
        what.find_first_not_of("0123456789") == std::string_view::npos
            ? platform::text::ParseInt64(what)
            : std::nullopt;
    if (!width || *width <= 0 || *width > kWidestCopy) return std::nullopt;
    if (extension == "webp") {
      v.MediaType = "image/webp";
      kind = kWebp;
    } else if (extension == "avif") {
      v.MediaType = "image/avif";
      kind = kAvif;
    } else {
      return std::nullopt;
    }
    v.Purpose = models::kWidthVariant;
    v.Width = *width;
  }
  out.memoryKey = MemoryKey(*id, v.Width, kind);
  out.variant = std::move(v);
  return out;
}

}  // namespace blog::handler
