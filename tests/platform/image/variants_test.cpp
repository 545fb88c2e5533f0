/*
 * Checks which copies MakeVariants derives from a picture, in what order, and that their bytes
 * agree with what they declare. Copies come widest first, with WebP before AVIF at each width, and
 * the JPEG cover last. Widths above the picture's own are replaced by one copy at its own width,
 * and an animation gets WebP copies only. Shapes() turns the result into a list that each test
 * compares whole, so an extra, missing or reordered copy fails.
 */
#include "internal/platform/image/variants.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/pictures/pictures.hpp"

namespace platform::image {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

using Made = std::tuple<std::string, std::uint32_t, std::uint32_t>;  // type, width, height

// Returns the declared sizes but also decodes each picture and compares, so a matching list means
// the bytes really have those sizes. Order is kept.
std::vector<Made> Shapes(const std::vector<Variant>& variants) {
  std::vector<Made> made;
  for (const Variant& v : variants) {
    made.emplace_back(v.picture.mediaType, v.picture.width, v.picture.height);
    const test_pictures::Shape shape = test_pictures::ShapeOf(v.picture.bytes);
    EXPECT_EQ(static_cast<std::uint32_t>(shape.width), v.picture.width);
    EXPECT_EQ(static_cast<std::uint32_t>(shape.height), v.picture.height);
  }
  return made;
}

TEST(MakeVariants, GivesEachWidthBelowThePictureInBothFormatsAndACover) {
  auto cleaned = Clean(test_pictures::Jpeg(4000, 3000), {});
  ASSERT_TRUE(cleaned);
  auto variants = MakeVariants(cleaned->bytes, {});
  ASSERT_TRUE(variants) << variants.error().Text();
  // Heights follow from 4:3, for example 2048 * 3 / 4 = 1536. The cover has its own shape,
  // 1200x630.
  EXPECT_THAT(Shapes(*variants), ElementsAreArray(std::vector<Made>{
                                     {"image/webp", 2048, 1536},
                                     {"image/avif", 2048, 1536},
                                     {"image/webp", 1440, 1080},
                                     {"image/avif", 1440, 1080},
                                     {"image/webp", 960, 720},
                                     {"image/avif", 960, 720},
                                     {"image/webp", 480, 360},
                                     {"image/avif", 480, 360},
                                     {"image/jpeg", 1200, 630},
                                 }));
  // Code that looks for the cover should go by its purpose; the position at the end is checked
  // here as well.
  EXPECT_EQ(variants->back().purpose, Variant::Purpose::kCover);
  for (const Variant& v : *variants) {
    const std::string dump = test_pictures::ExifDump(v.picture.bytes, v.picture.extension);
    EXPECT_THAT(dump, Not(HasSubstr("[EXIF]"))) << v.picture.mediaType;
    EXPECT_THAT(dump, Not(HasSubstr("[XMP]"))) << v.picture.mediaType;
  }
  // The cover is cut from the middle: red on its left, blue on its right.
  EXPECT_EQ(test_pictures::StrongestAt(variants->back().picture.bytes, 0.05, 0.5), "red");
  // The picture is narrower in shape than the cover (1.33 against 1.90), so height is cut and the
  // full width stays: both colours remain near the edges.
  EXPECT_EQ(test_pictures::StrongestAt(variants->back().picture.bytes, 0.95, 0.5), "blue");
}

TEST(MakeVariants, NeverMakesACopyLargerThanThePicture) {
  auto variants = MakeVariants(test_pictures::Png(1000, 300), {});
  ASSERT_TRUE(variants) << variants.error().Text();
  // 2048 and 1440 exceed the width of 1000, so both give way to one copy at 1000x300. Below that
  // the ratio holds: 960 * 0.3 = 288. The cover is not enlarged either: it takes the full height
  // of 300, and 300 * 1200 / 630 is 571.4, so 571 wide.
  EXPECT_THAT(Shapes(*variants), ElementsAreArray(std::vector<Made>{
                                     {"image/webp", 1000, 300},
                                     {"image/avif", 1000, 300},
                                     {"image/webp", 960, 288},
                                     {"image/avif", 960, 288},
                                     {"image/webp", 480, 144},
                                     {"image/avif", 480, 144},
                                     {"image/jpeg", 571, 300},
                                 }));
}

TEST(MakeVariants, KeepsAnAnimationAnimatedInWebP) {
  auto variants = MakeVariants(test_pictures::Gif(600, 400, 4), {});
  ASSERT_TRUE(variants) << variants.error().Text();
  // The cover keeps the full width: 600 * 630 / 1200 = 315.
  EXPECT_THAT(Shapes(*variants), ElementsAreArray(std::vector<Made>{
                                     {"image/webp", 600, 400},
                                     {"image/webp", 480, 320},
                                     {"image/jpeg", 600, 315},
                                 }));
  // ShapeOf reads the frame count from the encoded bytes, so a copy reduced to its first frame
  // would show 1 here.
  EXPECT_EQ(test_pictures::ShapeOf(variants->at(0).picture.bytes).frames, 4);
  EXPECT_EQ(test_pictures::ShapeOf(variants->at(1).picture.bytes).frames, 4);
}

}  // namespace
}  // namespace platform::image
