#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "internal/repositories/media.hpp"
#include "tests/repositories/fixture.hpp"

namespace blog::repositories {
namespace {

using MediaFiles = RepositoryTest;

// Bytes that differ from place to place, so that a piece read from the wrong offset shows.
std::string Bytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

// A picture's bytes are read in pieces of 256 KiB; every length around their edges comes back
// whole.
TEST_F(MediaFiles, ThePicturesBytesComeBackWholeWhateverTheirLength) {
  constexpr std::size_t kPiece = 256 << 10;
  const auto media = NewMediaRepository(pool_);
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{1}, kPiece - 1, kPiece, kPiece + 1, 3 * kPiece + 5}) {
    SCOPED_TRACE(size);
    const std::string bytes = Bytes(size);
    models::Media m{.Name = "p", .MediaType = "image/png", .Sha256 = std::to_string(size)};
    auto id = media->Add(ctx_, m, bytes);
    ASSERT_TRUE(id) << id.error().Text();
    auto file = media->GetFile(ctx_, *id);
    ASSERT_TRUE(file) << file.error().Text();
    EXPECT_EQ(file->Name, "p");
    EXPECT_EQ(file->MediaType, "image/png");
    EXPECT_EQ(file->Sha256, std::to_string(size));
    EXPECT_EQ(file->Bytes.size(), size);
    EXPECT_TRUE(file->Bytes == bytes);
  }
  auto missing = media->GetFile(ctx_, 999);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().Is(ErrNoRows()));
}

}  // namespace
}  // namespace blog::repositories
