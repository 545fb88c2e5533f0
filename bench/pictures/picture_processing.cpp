// The CPU time and the memory that one 24-megapixel phone photo (6000x4000 JPEG, turned by its
// EXIF orientation) costs at upload: written again (Clean), then its copies made (MakeVariants),
// on one thread as the server's picture workers do.
//
//   picture_processing
//   picture_processing photo PATH WIDTH HEIGHT QUALITY   writes such a photo (upright) for
//   bench/pictures/run
//
// Prints the CPU seconds of each step and their sum, the wall time, and the growth of the peak
// resident memory over what the process held before; the goals are at most 1.5 s of CPU and
// 200 MiB.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <vips/vips8>

#include "internal/platform/image/picture.hpp"
#include "internal/platform/image/runtime.hpp"
#include "internal/platform/image/variants.hpp"

namespace {

constexpr double kCpuGoalSeconds = 1.5;
constexpr double kMemoryGoalMiB = 200;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long StatusKiB(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stol(line.substr(field.size()));
  }
  return 0;
}

// A photo-like picture: smooth noise at several scales, which compresses as a photo does.
std::string Photo(int width, int height, int quality, int orientation) {
  using vips::VImage;
  platform::image::StartLibrary();
  VImage bands[3];
  for (int b = 0; b < 3; ++b) {
    bands[b] = VImage::perlin(width, height, VImage::option()->set("cell_size", 64 + 97 * b))
                   .linear(110.0, 128.0) +
               VImage::gaussnoise(width, height, VImage::option()->set("sigma", 6.0));
  }
  VImage photo = bands[0]
                     .bandjoin({bands[1], bands[2]})
                     .cast(VIPS_FORMAT_UCHAR)
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  photo.set("orientation", orientation);
  VipsBlob* blob = photo.jpegsave_buffer(VImage::option()->set("Q", quality));
  std::size_t size = 0;
  const void* data = vips_blob_get(blob, &size);
  std::string bytes(static_cast<const char*>(data), size);
  vips_area_unref(VIPS_AREA(blob));
  return bytes;
}

const char* Verdict(bool met) { return met ? "met" : "not met"; }

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 6 && std::string_view(argv[1]) == "photo") {
    const std::string photo = Photo(std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]), 1);
    std::ofstream(argv[2], std::ios::binary)
        .write(photo.data(), static_cast<std::streamsize>(photo.size()));
    return 0;
  }
  const std::string photo = Photo(6000, 4000, 85, 6);
  // The peak so far is the making of the photo; from here it counts the processing alone.
  std::ofstream("/proc/self/clear_refs") << "5";
  const long before = StatusKiB("VmRSS:");
  const auto start = std::chrono::steady_clock::now();
  const double cpu0 = CpuSeconds();
  auto cleaned = platform::image::Clean(photo, {});
  const double cpu1 = CpuSeconds();
  if (!cleaned) {
    std::fprintf(stderr, "picture_processing: %s\n", cleaned.error().Text().c_str());
    return 1;
  }
  auto variants = platform::image::MakeVariants(cleaned->bytes, {});
  const double cpu2 = CpuSeconds();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!variants) {
    std::fprintf(stderr, "picture_processing: %s\n", variants.error().Text().c_str());
    return 1;
  }
  const double growthMiB = static_cast<double>(StatusKiB("VmHWM:") - before) / 1024;
  std::size_t copies = 0;
  for (const auto& v : *variants) copies += v.picture.bytes.size();
  std::printf(
      "24 MP JPEG of %.1f MB: written again (%ux%u, %.1f MB) in %.2f s CPU, %zu copies "
      "(%.0f KB) in %.2f s CPU; %.2f s CPU in all, %.2f s wall; peak RSS +%.0f MiB\n",
      photo.size() / 1e6, cleaned->width, cleaned->height, cleaned->bytes.size() / 1e6, cpu1 - cpu0,
      variants->size(), copies / 1e3, cpu2 - cpu1, cpu2 - cpu0, wall, growthMiB);
  std::printf("GOAL picture processing of a 24 MP JPEG: %.2f s CPU (goal <= %.1f): %s\n",
              cpu2 - cpu0, kCpuGoalSeconds, Verdict(cpu2 - cpu0 <= kCpuGoalSeconds));
  std::printf("GOAL picture processing of a 24 MP JPEG: peak RSS +%.0f MiB (goal <= %.0f): %s\n",
              growthMiB, kMemoryGoalMiB, Verdict(growthMiB <= kMemoryGoalMiB));
  return 0;
}
