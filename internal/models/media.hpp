#pragma once

#include <cstdint>
#include <string>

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
};

// What the address of a picture serves.
struct MediaFile {
  std::string Name;
  std::string MediaType;
  std::string Sha256;
  std::string Bytes;
};

}  // namespace blog::models
