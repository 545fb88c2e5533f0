/*
 * Draws small pictures with libvips and returns them encoded as byte strings, then reads such
 * strings back to report their shape, tags or colours. The JPEG, PNG and WebP makers start from
 * the same two-coloured image, while the GIF maker stacks plain frames. Camera tags are written
 * and listed by exiftool, which works on files, so the bytes go through a temporary file. Failures
 * of libvips and of the commands come out as exceptions.
 */
#include "tests/support/pictures/pictures.hpp"

#include <vips/vips8>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "internal/platform/image/runtime.hpp"

namespace test_pictures {

namespace {

using vips::VImage;

// Takes over the caller's reference: the bytes are copied out before the blob is released, and the
// blob must not be used afterwards.
std::string Take(VipsBlob* blob) {
  std::size_t size = 0;
  const void* data = vips_blob_get(blob, &size);
  std::string bytes(static_cast<const char*>(data), size);
  vips_area_unref(VIPS_AREA(blob));
  return bytes;
}

VImage Halves(int width, int height) {
  platform::image::StartLibrary();
  const auto block = [height](int w, std::vector<double> colour) {
    return VImage::black(w, height, VImage::option()->set("bands", 3)).new_from_image(colour);
  };
  // At least one red column is drawn: width 5 gives 2 red and 3 blue, width 1 gives red alone.
  const int left = std::max(1, width / 2);
  VImage image = block(left, {220, 30, 30});
  if (width > left)
    image = image.join(block(width - left, {30, 30, 220}), VIPS_DIRECTION_HORIZONTAL);
  // Only labels the pixels as sRGB without converting them; later colour conversions go by this
  // label.
  return image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

VImage FromBytes(std::string_view bytes) {
  platform::image::StartLibrary();
  // libvips does not copy the buffer and may decode it later, so the bytes must outlive the
  // returned image.
  return VImage::new_from_buffer(bytes.data(), bytes.size(), "");
}

std::filesystem::path TempFile(std::string_view extension) {
  static int counter = 0;
  const char* work = std::getenv("BLOG_TEST_WORK");
  const std::filesystem::path dir = work ? work : std::filesystem::temp_directory_path();
  // The process id keeps test processes running side by side apart, and the counter keeps calls
  // within one process apart. The file itself is not created here.
  return dir / ("picture-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "." +
                std::string(extension));
}

void Write(const std::filesystem::path& path, std::string_view bytes) {
  // The unnamed stream closes at the end of the statement, so exiftool finds the complete file.
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::string Run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // A non-zero exit throws with what the command printed on its standard output; its error output
  // is not captured.
  if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command + "\n" + out);
  return out;
}

}  // namespace

std::string Jpeg(int width, int height, JpegKind kind) {
  VImage image = Halves(width, height);
  if (kind.cmyk) image = image.icc_export(VImage::option()->set("output_profile", "cmyk"));
  if (kind.srgbProfile) image = image.icc_export(VImage::option()->set("output_profile", "srgb"));
  return Take(image.jpegsave_buffer(VImage::option()->set("interlace", kind.progressive)));
}

std::string Png(int width, int height, bool sixteenBits) {
  VImage image = Halves(width, height);
  if (sixteenBits) {
    // 257 stretches 8 bits over the full 16-bit range: 255 becomes 65535 and 220 becomes 56540.
    // The product is floating point, hence the cast.
    image = (image * 257)
                .cast(VIPS_FORMAT_USHORT)
                .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16));
  }
  return Take(image.pngsave_buffer(VImage::option()->set("bitdepth", sixteenBits ? 16 : 8)));
}

std::string WebP(int width, int height) { return Take(Halves(width, height).webpsave_buffer()); }

std::string Gif(int width, int height, int frames) {
  platform::image::StartLibrary();
  std::vector<VImage> pages;
  for (int i = 0; i < frames; ++i) {
    // Red rises by 37 and blue falls by 11 a frame, both modulo 256: frame 0 is (0, 90, 255),
    // frame 1 (37, 90, 244). Red repeats only after 256 frames.
    pages.push_back(VImage::black(width, height, VImage::option()->set("bands", 3))
                        .new_from_image(std::vector<double>{double(i * 37 % 256), 90,
                                                            double(255 - i * 11 % 256)}));
  }
  // Frames are stacked in one column, and the page height set below tells the saver where to cut:
  // three frames of height 20 make a strip of 60.
  VImage strip = VImage::arrayjoin(pages, VImage::option()->set("across", 1))
                     .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
  strip.set(VIPS_META_PAGE_HEIGHT, height);
  // Each frame shows for 100 ms, and a loop count of 0 repeats without end.
  strip.set("delay", std::vector<int>(static_cast<std::size_t>(frames), 100));
  strip.set("loop", 0);
  return Take(strip.gifsave_buffer());
}

std::string WithCameraTags(std::string_view bytes, std::string_view extension, int orientation) {
  const std::filesystem::path file = TempFile(extension);
  Write(file, bytes);
  // -n makes exiftool take the orientation as a number, and -overwrite_original keeps it from
  // leaving a backup beside the file.
  Run("exiftool -q -overwrite_original -n -Orientation=" + std::to_string(orientation) +
      " -Make=Phone -Model=Camera -GPSLatitude=55.7558 -GPSLatitudeRef=N -GPSLongitude=37.6173"
      " -GPSLongitudeRef=E -XMP-dc:Creator=Author '" +
      file.string() + "'");
  std::string tagged = Read(file);
  std::filesystem::remove(file);
  return tagged;
}

std::string ExifDump(std::string_view bytes, std::string_view extension) {
  const std::filesystem::path file = TempFile(extension);
  Write(file, bytes);
  std::string dump = Run("exiftool -G0 -a -s '" + file.string() + "'");
  std::filesystem::remove(file);
  return dump;
}

Shape ShapeOf(std::string_view bytes) {
  // n = -1 loads all frames as one tall strip; by default only the first would be read.
  const VImage image =
      VImage::new_from_buffer(bytes.data(), bytes.size(), "", VImage::option()->set("n", -1));
  Shape shape;
  shape.width = image.width();
  // A still picture may carry no page height, and its full height then gives one frame. This must
  // be set before the division below: 60 / 20 gives 3 frames.
  shape.height = image.get_typeof(VIPS_META_PAGE_HEIGHT) ? image.get_int(VIPS_META_PAGE_HEIGHT)
                                                         : image.height();
  shape.frames = image.height() / shape.height;
  shape.bands = image.bands();
  shape.interpretation = vips_enum_nick(VIPS_TYPE_INTERPRETATION, image.interpretation());
  shape.hasProfile = image.get_typeof(VIPS_META_ICC_NAME) != 0;
  return shape;
}

std::string StrongestAt(std::string_view bytes, double xFraction, double yFraction) {
  const VImage image = FromBytes(bytes);
  // Scaling by the size less one keeps fraction 1.0 on the last pixel: in a width of 100, 0.25
  // gives column 24.
  const std::vector<double> pixel =
      image.getpoint(static_cast<int>(xFraction * (image.width() - 1)),
                     static_cast<int>(yFraction * (image.height() - 1)));
  if (pixel.size() < 3) return "grey";
  // Ties go to red first, then to green.
  if (pixel[0] >= pixel[1] && pixel[0] >= pixel[2]) return "red";
  return pixel[1] >= pixel[2] ? "green" : "blue";
}

}  // namespace test_pictures
