#pragma once

#include <array>
#include <string_view>

namespace platform::password {

// A secret kept as its SHA-256, so that comparing a text with it takes a time that tells
// nothing of where they differ, nor of the secret's length.
class DigestedSecret {
 public:
  explicit DigestedSecret(std::string_view secret);
  bool Matches(std::string_view given) const;

 private:
  std::array<unsigned char, 32> digest_;
};

}  // namespace platform::password
