/*
 * Judges a password by its length first and then by CrackLib, whose own words are returned as the
 * reason for a refusal.
 */
#include "internal/platform/password/strength.hpp"

#include <crack.h>

#include <algorithm>
#include <string>

namespace platform::password {

std::optional<std::string> WeaknessOf(std::string_view password) {
  // Skips UTF-8 continuation bytes (10xxxxxx), so that é, which takes two bytes, counts as one
  // character.
  const auto characters = std::ranges::count_if(
      password, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  if (static_cast<std::size_t>(characters) < kMinStrongLength) {
    return "shorter than " + std::to_string(kMinStrongLength) + " characters";
  }
  const std::string text(password);
  if (const char* reason = FascistCheck(text.c_str(), GetDefaultCracklibDict())) {
    return std::string(reason);
  }
  return std::nullopt;
}

}  // namespace platform::password
