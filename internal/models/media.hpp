#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace blog::models {

// One picture of the media library, without its bytes.
struct Media {
  std::int64_t ID = 0;
  std::string Name;       // the safe name the address carries
  std::string MediaType;  // image/png, image/jpeg, image/gif or image/webp
  std::int64_t Size = 0;  // bytes
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::string Sha256;  // of the bytes, lower-case hexadecimal
  // How far its processing has come: kStoredAsUploaded, kCleaned (its copies still to make) or
  // kProcessed.
  std::int64_t Stage = 0;
};

inline constexpr std::int64_t kStoredAsUploaded = 0;
inline constexpr std::int64_t kCleaned = 1;
inline constexpr std::int64_t kProcessed = 2;

// A copy of a picture for screens: at one width (purpose "width"), or the crop of link previews
// ("cover").
struct MediaVariant {
  std::int64_t MediaID = 0;
  std::string Purpose;
  std::string MediaType;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::int64_t Size = 0;
  std::string Sha256;
};

inline constexpr std::string_view kWidthVariant = "width";
inline constexpr std::string_view kCoverVariant = "cover";

// A picture written by the image library, with its bytes.
struct EncodedPicture {
  std::string MediaType;
  std::int64_t Width = 0;
  std::int64_t Height = 0;
  std::string Bytes;
};

// A copy to store, with its bytes.
struct MediaVariantFile {
  MediaVariant Variant;
  std::string Bytes;
};

// What the address of a picture serves.
struct MediaFile {
  std::string Name;
  std::string MediaType;
  std::string Sha256;
  std::string Bytes;
};

}  // namespace blog::models
