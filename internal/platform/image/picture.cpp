/*
 * Turns an uploaded picture into the form that is served. Clean identifies the format from the
 * bytes, starts the deadline and chooses a path: a GIF is decoded as a check but copied from its
 * original bytes, while the other formats are normalised and encoded again. Failures inside either
 * path arrive as exceptions, which Clean hands to RefusalOf to become one of the refusals defined
 * here.
 */
#include "internal/platform/image/picture.hpp"

#include <optional>

#include "internal/platform/image/gif_blocks.hpp"
#include "internal/platform/image/runtime.hpp"
#include "internal/platform/image/vips_parts.hpp"
#include "internal/platform/image/webp_chunks.hpp"

namespace platform::image {

namespace {

using detail::Deadline;
using vips::VImage;

// Written again with little loss: the served original is what readers zoom into.
constexpr int kJpegQuality = 90;
constexpr int kWebpQuality = 90;
// PNG is lossless, so this level trades time for size and leaves the pixels alone.
constexpr int kPngCompression = 6;

bool IsGrey(const VImage& image) {
  const VipsInterpretation i = image.interpretation();
  return i == VIPS_INTERPRETATION_B_W || i == VIPS_INTERPRETATION_GREY16;
}

// Upright, in sRGB (grey stays grey) with 8 bits a channel.
VImage Normalised(const VImage& loaded) {
  // The pixels are turned here because saving strips the orientation tag that would otherwise tell
  // a viewer to turn them.
  VImage image = loaded.autorot();
  if (image.get_typeof(VIPS_META_ICC_NAME) != 0) {
    image = image.icc_transform("srgb", VImage::option()
                                            ->set("embedded", true)
                                            ->set("intent", VIPS_INTENT_PERCEPTUAL)
                                            ->set("depth", 8));
  } else {
    image = image.colourspace(IsGrey(image) ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
  }
  if (image.format() != VIPS_FORMAT_UCHAR) image = image.cast(VIPS_FORMAT_UCHAR);
  return image;
}

// An animation is loaded as one tall strip of frames, so the height comes from FrameHeight and not
// from the image.
Encoded Written(std::string bytes, const media::ImageInfo& info, const VImage& image) {
  return Encoded{std::move(bytes), std::string(info.mediaType), std::string(info.extension),
                 static_cast<std::uint32_t>(image.width()),
                 static_cast<std::uint32_t>(detail::FrameHeight(image))};
}

// Every frame is decoded, so that a broken one is found now rather than by a reader.
Encoded CleanGif(std::string_view bytes, VipsBlob* blob, const media::ImageInfo& info,
                 const Limits& limits, const Deadline& deadline) {
  VImage frames = detail::Load(blob, info, -1, limits);
  // libvips works lazily, so loading alone decodes few or no pixels. The average is thrown away;
  // computing it forces each pixel of each frame through the decoder under the deadline.
  deadline.Watch(frames).avg();
  return Written(detail::WithoutMetadataBlocks(bytes), info, frames);
}

Encoded CleanStill(VipsBlob* blob, const media::ImageInfo& info, const Limits& limits,
                   const Deadline& deadline) {
  // A WebP file can be an animation, and -1 asks for all its frames; with 1, the animation would
  // shrink to its first frame.
  const bool mayMove = info.mediaType == "image/webp";
  VImage image = Normalised(detail::Load(blob, info, mayMove ? -1 : 1, limits));
  deadline.Watch(image);
  // The save call takes over the options and frees them, so they serve exactly one of the branches
  // below.
  auto options = VImage::option()->set("strip", true);
  std::string written;
  if (info.mediaType == "image/jpeg") {
    written = detail::Take(
        image.jpegsave_buffer(options->set("Q", kJpegQuality)->set("optimize_coding", true)));
  } else if (info.mediaType == "image/png") {
    written = detail::Take(image.pngsave_buffer(options->set("compression", kPngCompression)));
  } else {
    written = detail::WithoutMetadataChunks(
        detail::Take(image.webpsave_buffer(options->set("Q", kWebpQuality))));
  }
  return Written(std::move(written), info, image);
}

}  // namespace

// Each refusal is a static built on first use, so the returned reference stays valid after the
// call.
const Error& NotAPicture() {
  static const Error e("not a whole PNG, JPEG, GIF or WebP picture");
  return e;
}
const Error& TooManyPixels() {
  static const Error e("the picture has more pixels than allowed");
  return e;
}
const Error& TooManyFrames() {
  static const Error e("the animation has more frames than allowed");
  return e;
}
const Error& Undecodable() {
  static const Error e("the picture's pixels are cut short or broken");
  return e;
}
const Error& TooSlow() {
  static const Error e("the picture took longer than allowed to process");
  return e;
}

Result<Encoded> Clean(std::string_view bytes, const Limits& limits) {
  StartLibrary();
  const std::optional<media::ImageInfo> info = media::SniffImage(bytes);
  if (!info) return Fail(NotAPicture());
  // The clock starts before loading, so reading the header, decoding and encoding share one time
  // limit. The deadline also stands outside the try block because the catch handler reads it.
  const Deadline deadline(limits.timeLimit);
  try {
    // The blob borrows `bytes` without copying; the result owns its own strings, so nothing refers
    // to the input after the return.
    const detail::Blob blob = detail::Borrow(bytes);
    if (info->mediaType == "image/gif") return CleanGif(bytes, blob.get(), *info, limits, deadline);
    return CleanStill(blob.get(), *info, limits, deadline);
  } catch (...) {
    return Fail(detail::RefusalOf(std::current_exception(), deadline));
  }
}

}  // namespace platform::image
