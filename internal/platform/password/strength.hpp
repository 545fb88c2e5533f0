#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::password {

// Passwords shorter than this (in characters of UTF-8) are weak whatever they hold.
inline constexpr std::size_t kMinStrongLength = 12;

// Why the password is easy to guess: too short, or refused by the system's password checker
// with its default dictionary. Nothing when neither holds. The reason never quotes the password.
std::optional<std::string> WeaknessOf(std::string_view password);

}  // namespace platform::password
