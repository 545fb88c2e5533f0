/*
 * Runs Clean on generated pictures and examines what comes back: type, size, colours at chosen
 * points and a metadata dump, or which error refused the input. The generated pictures are red on
 * the left and blue on the right, so sampling two points shows whether the image was turned or its
 * colours damaged. Inputs that must be refused are partly assembled by hand from PNG chunks, so
 * that one thing at a time is wrong with them.
 */
#include "internal/platform/image/picture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pictures/pictures.hpp"

namespace platform::image {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Most significant byte first, as PNG stores its numbers: 300 becomes 00 00 01 2C.
std::string Big32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

// Length, type, data and checksum. The checksum is four zero bytes instead of a computed one, so
// use this only for pictures that Clean is expected to refuse.
std::string Chunk(std::string_view type, std::string_view data) {
  return Big32(static_cast<std::uint32_t>(data.size())) + std::string(type) + std::string(data) +
         std::string(4, '\0');
}

// A PNG whose structure is whole but whose pixels are not there.
std::string PngClaiming(std::uint32_t width, std::uint32_t height) {
  // The explicit lengths keep the zero bytes, which would otherwise end the literal. IHDR holds 13
  // bytes: two sizes of four, then bit depth 8, colour type 2 (RGB) and three zeros.
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         Chunk("IHDR", Big32(width) + Big32(height) + std::string("\x08\x02\0\0\0", 5)) +
         Chunk("IDAT", "pixels") + Chunk("IEND", "");
}

// No tag a reader could learn something private from: only the file's own description.
void ExpectNoMetadata(const std::string& bytes, std::string_view extension) {
  // The groups are matched as plain substrings, so a word such as "GPS" is caught in whatever
  // group it appears.
  const std::string dump = test_pictures::ExifDump(bytes, extension);
  for (std::string_view group : {"[EXIF]", "[XMP]", "[IPTC]", "[ICC_Profile]", "[MakerNotes]",
                                 "[Photoshop]", "GPS", "Phone", "Author", "Comment"}) {
    EXPECT_THAT(dump, Not(HasSubstr(group))) << extension << ":\n" << dump;
  }
}

TEST(Clean, TurnsAPhotoUprightAndDropsItsCameraTags) {
  // The 6 is the EXIF orientation that asks for a quarter turn clockwise, so 600x400 has to come
  // out as 400x600.
  const std::string photo = test_pictures::WithCameraTags(test_pictures::Jpeg(600, 400), "jpg", 6);
  // Proves the tags were there to begin with; otherwise the check for their absence would pass on
  // a photo that never had any.
  ASSERT_THAT(test_pictures::ExifDump(photo, "jpg"), HasSubstr("GPSLatitude"));

  auto cleaned = Clean(photo, {});
  ASSERT_TRUE(cleaned) << cleaned.error().Text();
  EXPECT_EQ(cleaned->mediaType, "image/jpeg");
  EXPECT_EQ(cleaned->extension, "jpg");
  EXPECT_EQ(cleaned->width, 400u);
  EXPECT_EQ(cleaned->height, 600u);
  // Turned clockwise: the left half (red) is now on top.
  EXPECT_EQ(test_pictures::StrongestAt(cleaned->bytes, 0.5, 0.1), "red");
  EXPECT_EQ(test_pictures::StrongestAt(cleaned->bytes, 0.5, 0.9), "blue");
  ExpectNoMetadata(cleaned->bytes, "jpg");
}

TEST(Clean, WritesEveryFormatAgainInSrgbWithoutMetadata) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string extension;
  };
  // Orientation 1 means upright, so the tagged pictures must keep their 64x48 size.
  const Case cases[] = {
      {"cmyk jpeg", test_pictures::Jpeg(64, 48, {.cmyk = true}), "jpg"},
      {"progressive jpeg", test_pictures::Jpeg(64, 48, {.progressive = true}), "jpg"},
      {"jpeg with a profile", test_pictures::Jpeg(64, 48, {.srgbProfile = true}), "jpg"},
      {"16-bit png", test_pictures::WithCameraTags(test_pictures::Png(64, 48, true), "png", 1),
       "png"},
      {"webp with exif", test_pictures::WithCameraTags(test_pictures::WebP(64, 48), "webp", 1),
       "webp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cleaned = Clean(c.bytes, {});
    ASSERT_TRUE(cleaned) << cleaned.error().Text();
    EXPECT_EQ(cleaned->extension, c.extension);
    EXPECT_EQ(cleaned->width, 64u);
    EXPECT_EQ(cleaned->height, 48u);
    const test_pictures::Shape shape = test_pictures::ShapeOf(cleaned->bytes);
    EXPECT_EQ(shape.interpretation, "srgb");
    // CMYK has four bands, so three bands show the colours were converted and not just relabelled.
    EXPECT_EQ(shape.bands, 3);
    EXPECT_FALSE(shape.hasProfile);
    EXPECT_EQ(test_pictures::StrongestAt(cleaned->bytes, 0.1, 0.5), "red");
    EXPECT_EQ(test_pictures::StrongestAt(cleaned->bytes, 0.9, 0.5), "blue");
    ExpectNoMetadata(cleaned->bytes, c.extension);
  }
}

TEST(Clean, KeepsAGifsFramesAndDropsItsComments) {
  const std::string gif = test_pictures::Gif(32, 24, 3);
  // A comment block and an XMP application block after the loop count.
  const std::size_t trailer = gif.size() - 1;
  const std::string commented = gif.substr(0, trailer) + "\x21\xFE\x09" + "where I l" + '\0' +
                                "\x21\xFF\x0B" + "XMP DataXMP" + "\x05" + "Autho" + '\0' + ";";
  auto cleaned = Clean(commented, {});
  ASSERT_TRUE(cleaned) << cleaned.error().Text();
  // Equality to the byte shows that the frames and the loop count pass through without being
  // encoded again.
  EXPECT_EQ(cleaned->bytes, gif);
  EXPECT_EQ(cleaned->mediaType, "image/gif");
  EXPECT_EQ(test_pictures::ShapeOf(cleaned->bytes).frames, 3);
}

TEST(Clean, RefusesWhatCostsTooMuchOrIsBroken) {
  const std::string jpeg = test_pictures::Jpeg(300, 200);
  // A PNG whose pixel data stops half-way, in a chunk whose length says so.
  const std::string png = test_pictures::Png(300, 200);
  // find() lands on the chunk type; the four length bytes stand just before it.
  const std::size_t idat = png.find("IDAT") - 4;
  // The casts to unsigned char matter where char is signed: a byte of 0x80 or more would otherwise
  // extend its sign over the higher bits.
  const std::uint32_t length = static_cast<std::uint32_t>(
      static_cast<unsigned char>(png[idat]) << 24 |
      static_cast<unsigned char>(png[idat + 1]) << 16 |
      static_cast<unsigned char>(png[idat + 2]) << 8 | static_cast<unsigned char>(png[idat + 3]));
  // Skips eight bytes of length and type and keeps half of the data. Chunk writes the shorter
  // length, so the structure stays whole and only decoding can notice the loss.
  const std::string halfPixels =
      png.substr(0, idat) + Chunk("IDAT", png.substr(idat + 8, length / 2)) + Chunk("IEND", "");
  struct Case {
    std::string name;
    std::string bytes;
    Limits limits;
    const Error& refusal;
  };
  // The limits are exceeded narrowly or at the header: 6 frames of 100x100 are 60,000 pixels
  // against 50,000, though a single frame has 10,000, so frames are counted together.
  // 100000x100000 is 10^10 pixels, more than 32 bits hold. A JPEG cut in half counts as no
  // picture, whereas a PNG with whole chunks gets as far as decoding.
  const Case cases[] = {
      {"html", "<!DOCTYPE html><p>", {}, NotAPicture()},
      {"a header of 100000x100000", PngClaiming(100000, 100000), {}, TooManyPixels()},
      {"pixels that are not there", PngClaiming(64, 48), {}, Undecodable()},
      {"a jpeg cut short", jpeg.substr(0, jpeg.size() / 2), {}, NotAPicture()},
      {"a png whose pixels stop half-way", halfPixels, {}, Undecodable()},
      {"too many frames", test_pictures::Gif(8, 8, 12), {.maxFrames = 10}, TooManyFrames()},
      {"frames of too many pixels",
       test_pictures::Gif(100, 100, 6),
       {.maxPixels = 50'000},
       TooManyPixels()},
      {"too slow",
       test_pictures::Jpeg(3000, 2000),
       {.timeLimit = std::chrono::milliseconds(0)},
       TooSlow()},
  };
  for (const Case& c : cases) {
    auto cleaned = Clean(c.bytes, c.limits);
    ASSERT_FALSE(cleaned) << c.name;
    EXPECT_TRUE(cleaned.error().Is(c.refusal)) << c.name << ": " << cleaned.error().Text();
  }
}

}  // namespace
}  // namespace platform::image
