/*
 * Compresses a repetitive text and an empty string with gzip and Brotli at two efforts, and
 * compares what the test-support decoder makes of them with the input.
 */
#include "internal/platform/compress/compress.hpp"

#include <gtest/gtest.h>

#include "tests/support/decode/decode.hpp"

namespace platform::compress {
namespace {

TEST(Compress, EveryCodingAndEffortDecodesBackWithAnotherMakersDecoder) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "<li>Строка номер " + std::to_string(i) + "</li>\n";
  // Empty input must still give a stream that decodes to nothing.
  for (const std::string& bytes : {text, std::string()}) {
    for (Encoding encoding : {Encoding::kGzip, Encoding::kBrotli}) {
      for (Effort effort : {Effort::kFast, Effort::kSmallest}) {
        SCOPED_TRACE(std::string(Name(encoding)) + " of " + std::to_string(bytes.size()));
        const std::string compressed = Compress(encoding, bytes, effort);
        // No size is below zero, so the ratio is checked for the text alone.
        if (!bytes.empty()) {
          EXPECT_LT(compressed.size(), bytes.size() / 4);
        }
        auto decoded = test_support::Decoded(Name(encoding), compressed);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, bytes);
      }
    }
  }
  // Identity hands the bytes back unchanged.
  EXPECT_EQ(Compress(Encoding::kIdentity, text, Effort::kFast), text);
}

}  // namespace
}  // namespace platform::compress
