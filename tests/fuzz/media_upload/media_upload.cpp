// A multipart upload to the media library. The input's first line is the rest of the
// Content-Type after "multipart/form-data"; the body follows it. Every file part is checked
// the way an upload is: decoded and written again by the image library within its limits (here
// small ones, so that each input takes milliseconds), its copies made when it is small, its name
// made safe, its bytes digested. The whole input is checked as one file too.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "internal/platform/digest/sha256.hpp"
#include "internal/platform/form/multipart.hpp"
#include "internal/platform/image/picture.hpp"
#include "internal/platform/image/variants.hpp"
#include "internal/platform/media/image.hpp"
#include "internal/platform/media/safe_name.hpp"

namespace {

const platform::image::Limits kLimits{
    .maxPixels = 1'000'000, .maxFrames = 16, .timeLimit = std::chrono::seconds(2)};
// Copies are made only of pictures this small: encoding takes longer than decoding.
constexpr std::uint64_t kCopiedPixels = 64 * 64;

void CheckPicture(std::string_view bytes) {
  auto cleaned = platform::image::Clean(bytes, kLimits);
  if (!cleaned) return;
  auto written = platform::media::SniffImage(cleaned->bytes);
  if (!written || written->mediaType != cleaned->mediaType || cleaned->width == 0 ||
      cleaned->height == 0)
    std::abort();
  if (std::uint64_t{cleaned->width} * cleaned->height > kCopiedPixels) return;
  auto variants = platform::image::MakeVariants(cleaned->bytes, kLimits);
  if (!variants) std::abort();  // what Clean wrote must always be copied
  for (const auto& v : *variants) {
    if (v.picture.bytes.empty() || v.picture.width > cleaned->width) std::abort();
  }
}

void CheckFile(std::string_view name, std::string_view bytes) {
  CheckPicture(bytes);
  const std::string safe = platform::media::SafeName(name);
  for (char ch : safe) {
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) std::abort();
  }
  if (platform::digest::Sha256Hex(bytes).size() != 64) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t eol = input.find('\n');
  const std::string contentType = "multipart/form-data" + std::string(input.substr(0, eol));
  const std::string_view body = eol == input.npos ? std::string_view() : input.substr(eol + 1);
  if (auto files = platform::form::ParseMultipartFiles(contentType, body)) {
    for (const auto& file : *files) CheckFile(file.fileName, file.content);
  }
  CheckFile("", input);
  return 0;
}
