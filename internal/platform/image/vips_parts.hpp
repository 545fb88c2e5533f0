#pragma once

// What the coders of this library share: blobs that borrow the caller's bytes, the written
// bytes, the time limit and the refusals raised inside them.
#include <vips/vips8>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "internal/platform/image/picture.hpp"
#include "internal/platform/media/image.hpp"

namespace platform::image::detail {

struct BlobRelease {
  void operator()(VipsBlob* blob) const { vips_area_unref(VIPS_AREA(blob)); }
};
using Blob = std::unique_ptr<VipsBlob, BlobRelease>;

// A blob over `bytes`, which must outlive every image loaded from it.
Blob Borrow(std::string_view bytes);

// The bytes of a blob that a save gave, which is released.
std::string Take(VipsBlob* written);

// Decoding and writing stop once the limit has passed: each image that Watch is given is
// killed by its next progress report after that.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds limit)
      : end_(std::chrono::steady_clock::now() + limit) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;

  bool Passed() const { return std::chrono::steady_clock::now() >= end_; }
  // `image` must not outlive this deadline.
  const vips::VImage& Watch(const vips::VImage& image) const;

 private:
  std::chrono::steady_clock::time_point end_;
};

// Thrown inside a coder to refuse, caught by RefusalOf.
struct Refused {
  const Error& error;
};

// The frames of a loaded picture (1 for a still one) and the height of each.
int Frames(const vips::VImage& image);
int FrameHeight(const vips::VImage& image);

// Loads the picture of the type its content showed; `n` frames (-1 for all), failing on a cut
// file. The header is checked against `limits` before anything is decoded.
vips::VImage Load(VipsBlob* blob, const media::ImageInfo& info, int frames, const Limits& limits);

// What a failure inside the library comes to: the refusal thrown, the time limit, or a
// picture that could not be decoded.
Error RefusalOf(std::exception_ptr failure, const Deadline& deadline);

}  // namespace platform::image::detail
