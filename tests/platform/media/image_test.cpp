/*
 * Builds the smallest PNG, JPEG, GIF and WebP files by hand and checks that SniffImage reads type
 * and size from them, then that it refuses damaged or foreign bytes. The pixel data is filler, so
 * an accepted picture shows that SniffImage judges by structure and does not decode. The builders
 * take the size as a parameter, and the refusal cases cut their output at chosen offsets, so a
 * change in a builder's layout moves those cuts.
 */
#include "internal/platform/media/image.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

namespace platform::media {
namespace {

std::string Big32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
std::string Little16(std::uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
// Low half first, and Little16 drops the higher bits: 0x12345678 becomes 78 56 34 12.
std::string Little32(std::uint32_t v) { return Little16(v) + Little16(v >> 16); }

// The checksum is left as zeros, and the PNG is still expected to be accepted, so SniffImage must
// not depend on it.
std::string PngChunk(std::string_view type, std::string_view data) {
  return Big32(static_cast<std::uint32_t>(data.size())) + std::string(type) + std::string(data) +
         std::string(4, '\0');
}

// 63 bytes in all: signature 8, IHDR 25, IDAT 18, IEND 12. Removing the last 12 therefore drops
// exactly IEND, and a cut at 40 falls 7 bytes into IDAT.
std::string Png(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         PngChunk("IHDR", Big32(width) + Big32(height) + std::string("\x08\x02\0\0\0", 5)) +
         PngChunk("IDAT", "pixels") + PngChunk("IEND", "");
}

std::string Jpeg(std::uint32_t width, std::uint32_t height) {
  // The frame header stores height before width, high byte first. Its length 0x0B counts itself: 2
  // + 1 + 2 + 2 + 1 + 3 = 11.
  const std::string sof = std::string("\xFF\xC0\x00\x0B\x08", 5) + static_cast<char>(height >> 8) +
                          static_cast<char>(height) + static_cast<char>(width >> 8) +
                          static_cast<char>(width) + std::string("\x01\x01\x11\x00", 4);
  // The frame header occupies bytes 8 to 20, so a cut to 20 bytes loses its last one.
  return std::string("\xFF\xD8\xFF\xE0\x00\x04JF", 8) + sof +
         std::string("\xFF\xDA\x00\x04\x01\x00", 6) + "scan" + std::string("\xFF\xD9", 2);
}

// The size is that of the logical screen; the one image inside is 1x1, so a reader that took the
// image's size would report the wrong numbers.
std::string Gif(std::uint32_t width, std::uint32_t height) {
  return "GIF89a" + Little16(width) + Little16(height) + std::string("\x80\0\0", 3) +
         std::string(6, '\x10') +                                  // two colours
         std::string("\x21\xF9\x04\x01\0\0\0\0", 8) +              // graphic control
         std::string("\x2C\0\0\0\0\x01\0\x01\0\0", 10) +           // image descriptor
         std::string("\x02\x02\x44\x01\0", 5) + std::string(";");  // data, trailer
}

// The RIFF size counts what follows it, including "WEBP", while the chunk size counts only the
// chunk's data. The chunk name must have four characters, hence the space in "VP8 ".
std::string WebP(std::string_view chunk, std::string_view header) {
  std::string body = std::string("WEBP") + std::string(chunk) +
                     Little32(static_cast<std::uint32_t>(header.size())) + std::string(header);
  return "RIFF" + Little32(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(SniffImage, ReadsTheTypeAndSizeOfEachFormat) {
  struct Case {
    std::string bytes;
    std::string_view type;
    std::uint32_t width, height;
  };
  // VP8X stores each size minus one in three bytes, low byte first: 1f 03 00 is 799, so 800, and
  // c7 is 199, so 200.
  const std::string vp8x = std::string("\0\0\0\0\x1f\x03\0\xc7\0\0", 10) + "pad";
  // VP8L packs both sizes minus one into 14 bits each, width in the low bits, after the signature
  // byte 0x2f.
  const std::string vp8l = std::string("\x2f") + Little32((100 - 1) | ((50 - 1) << 14)) + "pixels";
  // Plain VP8 stores the sizes as they are, after a three-byte frame tag and the start code 9d 01
  // 2a.
  const std::string vp8 =
      std::string("\0\0\0\x9d\x01\x2a", 6) + Little16(320) + Little16(240) + "x";
  const Case cases[] = {
      {Png(640, 480), "image/png", 640, 480},
      {Jpeg(1200, 630), "image/jpeg", 1200, 630},
      {Gif(16, 9), "image/gif", 16, 9},
      {WebP("VP8X", vp8x), "image/webp", 800, 200},
      {WebP("VP8L", vp8l), "image/webp", 100, 50},
      {WebP("VP8 ", vp8), "image/webp", 320, 240},
  };
  for (const Case& c : cases) {
    auto info = SniffImage(c.bytes);
    ASSERT_TRUE(info) << c.type;
    EXPECT_EQ(info->mediaType, c.type);
    EXPECT_EQ(info->width, c.width) << c.type;
    EXPECT_EQ(info->height, c.height) << c.type;
  }
}

TEST(SniffImage, RefusesWhatIsNoWholePicture) {
  const std::string png = Png(10, 10);
  const std::string jpeg = Jpeg(100, 100);
  // The zero sizes are structurally whole pictures, refused for the size alone. The VP8L case is
  // cut to 24 of 29 bytes, so its chunk claims more data than there is. ICCP is a valid chunk name
  // but carries no size.
  const std::string refused[] = {
      "",
      "<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>",
      "<!DOCTYPE html><html><body>not a picture</body></html>",
      "<?xml version=\"1.0\"?><svg/>",
      std::string("\x89PNG\r\n\x1a\n", 8) + "<html>",  // a PNG signature over HTML
      png.substr(0, png.size() - 12),                  // no IEND
      png.substr(0, 40),                               // cut inside a chunk
      Png(0, 10),
      jpeg.substr(0, 20),               // cut inside the frame header
      jpeg.substr(0, jpeg.size() - 4),  // cut inside the scan data: no end marker
      Jpeg(100, 0),
      Gif(4, 4).substr(0, 30),
      WebP("VP8L", std::string("\x2f") + Little32(0) + "data").substr(0, 24),
      WebP("ICCP", std::string(20, 'x')),
      "GIF89a",
      "RIFF\x10\0\0\0WEBP",
  };
  // The index identifies the case, since the bytes themselves are not printable.
  for (std::size_t i = 0; i < std::size(refused); ++i)
    EXPECT_FALSE(SniffImage(refused[i])) << "case " << i;
}

}  // namespace
}  // namespace platform::media
