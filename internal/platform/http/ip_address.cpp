#include "internal/platform/http/ip_address.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace platform::http {

namespace {

// inet_pton reads a C string: `text` is copied out with its NUL, and refused when it holds one
// or is empty or longer than any address.
bool Parses(int family, std::string_view text) {
  std::array<char, 64> terminated{};
  if (text.empty() || text.size() >= terminated.size() || text.find('\0') != std::string_view::npos)
    return false;
  std::memcpy(terminated.data(), text.data(), text.size());
  unsigned char address[16];
  return inet_pton(family, terminated.data(), address) == 1;
}

}  // namespace

bool IsIpv4Address(std::string_view text) { return Parses(AF_INET, text); }

bool IsIpv6Address(std::string_view text) { return Parses(AF_INET6, text); }

bool IsIpAddress(std::string_view text) { return IsIpv4Address(text) || IsIpv6Address(text); }

}  // namespace platform::http
