/*
 * Wraps the libvips calls shared by the cleaning and the making of copies: passing bytes in and
 * out, loading within the limits, stopping late work and translating failures. A watched image
 * reports progress to OnEval, which kills it once the deadline has passed. The kill surfaces as a
 * VError, and RefusalOf consults the same deadline to tell slowness from broken data.
 */
#include "internal/platform/image/vips_parts.hpp"

#include <cstdint>

namespace platform::image::detail {

namespace {

void OnEval(VipsImage* image, VipsProgress*, gpointer data) {
  if (static_cast<const Deadline*>(data)->Passed()) vips_image_set_kill(image, TRUE);
}

// Failing on errors makes cut-short data an exception instead of a partly filled picture. The "n"
// option is left out for one frame because the JPEG and PNG loaders do not have it.
vips::VOption* LoadOptions(int frames) {
  vips::VOption* options = vips::VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR);
  return frames == 1 ? options : options->set("n", frames);
}

}  // namespace

// With no free function given, libvips leaves the bytes to the caller, who must keep them alive
// while images read from the blob.
Blob Borrow(std::string_view bytes) {
  return Blob(vips_blob_new(nullptr, bytes.data(), bytes.size()));
}

// Takes over the blob and releases it on return, after its bytes have been copied.
std::string Take(VipsBlob* written) {
  const Blob owned(written);
  std::size_t size = 0;
  const void* data = vips_blob_get(written, &size);
  return std::string(static_cast<const char*>(data), size);
}

// The signal stores a bare pointer to this Deadline, so it must outlive any evaluation of the
// image.
const vips::VImage& Deadline::Watch(const vips::VImage& image) const {
  vips_image_set_progress(image.get_image(), TRUE);
  g_signal_connect(image.get_image(), "eval", G_CALLBACK(OnEval), const_cast<Deadline*>(this));
  return image;
}

int Frames(const vips::VImage& image) {
  return image.get_typeof(VIPS_META_N_PAGES) != 0 ? std::max(1, image.get_int(VIPS_META_N_PAGES))
                                                  : 1;
}

// Frames are stacked vertically: four frames of height 100 load as an image 400 high with a page
// height of 100.
int FrameHeight(const vips::VImage& image) {
  return image.get_typeof(VIPS_META_PAGE_HEIGHT) != 0 ? image.get_int(VIPS_META_PAGE_HEIGHT)
                                                      : image.height();
}

vips::VImage Load(VipsBlob* blob, const media::ImageInfo& info, int frames, const Limits& limits) {
  // Every coder reads the file's header first: the claimed size counts before a pixel is made.
  if (static_cast<std::uint64_t>(info.width) * info.height > limits.maxPixels)
    throw Refused{TooManyPixels()};
  vips::VImage image;
  if (info.mediaType == "image/jpeg") {
    image = vips::VImage::jpegload_buffer(blob, LoadOptions(1));
  } else if (info.mediaType == "image/png") {
    image = vips::VImage::pngload_buffer(blob, LoadOptions(1));
  } else if (info.mediaType == "image/gif") {
    image = vips::VImage::gifload_buffer(blob, LoadOptions(frames));
  } else {
    image = vips::VImage::webpload_buffer(blob, LoadOptions(frames));
  }
  const std::uint64_t frameCount = static_cast<std::uint64_t>(Frames(image));
  if (frameCount > limits.maxFrames) throw Refused{TooManyFrames()};
  const std::uint64_t pixels = static_cast<std::uint64_t>(image.width()) * FrameHeight(image);
  // The earlier check covered one frame; this one covers them all: 60 frames of 1000x1000 make 60
  // million pixels, over the default limit of 50 million.
  if (pixels * frameCount > limits.maxPixels) throw Refused{TooManyPixels()};
  return image;
}

// A VError after the deadline counts as slowness, an earlier one as broken data. Other exceptions,
// such as std::bad_alloc, pass through to the caller.
Error RefusalOf(std::exception_ptr failure, const Deadline& deadline) {
  try {
    std::rethrow_exception(failure);
  } catch (const Refused& refused) {
    return refused.error;
  } catch (const vips::VError&) {
    if (deadline.Passed()) return TooSlow();
  }
  return Undecodable();
}

}  // namespace platform::image::detail
