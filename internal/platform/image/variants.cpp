/*
 * Makes the smaller copies of a cleaned picture and its preview cover. Make reads the header for
 * size and frame count, then works from the widest copy down, shrinking each from the one before
 * and encoding it as WebP and, for a still picture, AVIF. The cover is cut last, from the file
 * itself. One deadline spans the whole set, and a failure at any step discards the copies already
 * made.
 */
#include "internal/platform/image/variants.hpp"

#include <algorithm>
#include <optional>

#include "internal/platform/image/runtime.hpp"
#include "internal/platform/image/vips_parts.hpp"
#include "internal/platform/image/webp_chunks.hpp"

namespace platform::image {

namespace {

using detail::Deadline;
using vips::VImage;

// Copies for screens: smaller at a quality readers do not tell from the original. The encoders'
// lowest efforts keep a 24-megapixel photo's copies within about a second of one core.
constexpr int kWebpQuality = 78;
constexpr int kWebpEffort = 2;
constexpr int kAvifQuality = 52;
constexpr int kAvifEffort = 0;
constexpr int kCoverQuality = 85;

// The strict comparison prevents a duplicate: 960 gives {480, 960}, with 960 added once as the
// picture's own width. A width of 1000 gives {480, 960, 1000}, and 3000 gives the four fixed
// widths.
std::vector<std::uint32_t> WidthsFor(std::uint32_t own) {
  std::vector<std::uint32_t> widths;
  for (std::uint32_t w : kVariantWidths) {
    if (w < own) widths.push_back(w);
  }
  if (own < kVariantWidths.back()) widths.push_back(own);
  return widths;
}

Encoded Written(std::string bytes, std::string_view mediaType, std::string_view extension,
                const VImage& image) {
  return Encoded{std::move(bytes), std::string(mediaType), std::string(extension),
                 static_cast<std::uint32_t>(image.width()),
                 static_cast<std::uint32_t>(detail::FrameHeight(image))};
}

void AddWidth(std::vector<Variant>& variants, const VImage& image, bool animated,
              const Deadline& deadline) {
  // Watching the finished copy puts the encoders under the time limit as well as the decoding.
  deadline.Watch(image);
  // Each save call frees the options it is given, so the two encoders need a fresh set each.
  const auto options = [] { return VImage::option()->set("strip", true); };
  variants.push_back({Variant::Purpose::kWidth,
                      Written(detail::WithoutMetadataChunks(detail::Take(image.webpsave_buffer(
                                  options()->set("Q", kWebpQuality)->set("effort", kWebpEffort)))),
                              "image/webp", "webp", image)});
  if (animated) return;  // the AVIF writer keeps one frame only
  variants.push_back({Variant::Purpose::kWidth,
                      Written(detail::Take(image.heifsave_buffer(
                                  options()
                                      ->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1)
                                      ->set("Q", kAvifQuality)
                                      ->set("effort", kAvifEffort))),
                              "image/avif", "avif", image)});
}

// The largest box of the cover's shape that fits the picture, at most the cover's size.
std::pair<int, int> CoverBox(int width, int height) {
  // Cross-multiplying compares the two shapes without rounding, in 64 bits so that large sizes do
  // not overflow. A picture of 800x600 gives 504000 < 720000, so its width is the limit and the
  // box is 800x420. One of 2000x400 is limited by its height and gives 761x400. The max with 1
  // keeps a very thin picture from getting a side of 0.
  if (static_cast<std::int64_t>(width) * kCoverHeight >=
      static_cast<std::int64_t>(height) * kCoverWidth) {
    const int h = std::min<int>(height, kCoverHeight);
    return {
        std::max(1, static_cast<int>(static_cast<std::int64_t>(h) * kCoverWidth / kCoverHeight)),
        h};
  }
  const int w = std::min<int>(width, kCoverWidth);
  return {w,
          std::max(1, static_cast<int>(static_cast<std::int64_t>(w) * kCoverHeight / kCoverWidth))};
}

Variant Cover(VipsBlob* blob, int width, int height, const Deadline& deadline) {
  const auto [w, h] = CoverBox(width, height);
  // The centre crop scales the picture to fill the box and cuts off what overhangs. No frame count
  // is passed, so an animation yields its first frame.
  VImage cover = VImage::thumbnail_buffer(
      blob, w, VImage::option()->set("height", h)->set("crop", VIPS_INTERESTING_CENTRE));
  // JPEG has no alpha channel, so transparent parts are laid over white first.
  if (cover.has_alpha()) {
    cover = cover.flatten(VImage::option()->set("background", std::vector<double>{255, 255, 255}));
  }
  deadline.Watch(cover);
  return {Variant::Purpose::kCover,
          Written(detail::Take(cover.jpegsave_buffer(VImage::option()
                                                         ->set("strip", true)
                                                         ->set("Q", kCoverQuality)
                                                         ->set("optimize_coding", true))),
                  "image/jpeg", "jpg", cover)};
}

std::vector<Variant> Make(VipsBlob* blob, const media::ImageInfo& info, const Limits& limits,
                          const Deadline& deadline) {
  // One frame is enough here: the height is then that of a single frame, while the frame count in
  // the metadata still covers the whole file.
  const VImage header = detail::Load(blob, info, 1, limits);
  const bool animated = detail::Frames(header) > 1;
  const int width = header.width();
  const int height = header.height();
  std::vector<Variant> variants;
  std::optional<VImage> larger;
  std::vector<std::uint32_t> widths = WidthsFor(static_cast<std::uint32_t>(width));
  // Widest first, so that a 3000-pixel picture gives 2048 from the file, then 1440 from that copy,
  // then 960 and 480.
  std::ranges::reverse(widths);
  // Each copy is made from the next larger one, the largest from the file (decoded at a
  // fraction of its size where the format allows).
  for (std::uint32_t w : widths) {
    // The thumbnail must fit both width and height, and the height defaults to the width. This
    // bound lifts that limit, so a tall picture still comes out `w` wide.
    auto options = VImage::option()->set("height", VIPS_MAX_COORD);
    VImage copy =
        larger ? larger->thumbnail_image(static_cast<int>(w), options)
               : VImage::thumbnail_buffer(blob, static_cast<int>(w),
                                          options->set("option_string", animated ? "n=-1" : ""));
    // Renders the copy into memory once. Without it, each encoder and the next smaller copy would
    // run the decoding and resizing again.
    copy = deadline.Watch(copy).copy_memory();
    AddWidth(variants, copy, animated, deadline);
    larger = copy;
  }
  // By now `larger` holds the narrowest copy, too small for a cover, so the file is decoded again.
  variants.push_back(Cover(blob, width, height, deadline));
  return variants;
}

}  // namespace

Result<std::vector<Variant>> MakeVariants(std::string_view cleaned, const Limits& limits) {
  StartLibrary();
  const std::optional<media::ImageInfo> info = media::SniffImage(cleaned);
  if (!info) return Fail(NotAPicture());
  const Deadline deadline(limits.timeLimit);
  try {
    const detail::Blob blob = detail::Borrow(cleaned);
    return Make(blob.get(), *info, limits, deadline);
  } catch (...) {
    return Fail(detail::RefusalOf(std::current_exception(), deadline));
  }
}

}  // namespace platform::image
