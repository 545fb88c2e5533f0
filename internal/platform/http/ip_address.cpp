#include "internal/platform/http/ip_address.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace platform::http {

namespace {

// inet_pton reads a C string: `text` is copied out with its NUL, and refused when it holds one
// or is empty or longer than any address. The address goes to `out` (4 or 16 bytes).
bool Parses(int family, std::string_view text, unsigned char* out) {
  std::array<char, 64> terminated{};
  if (text.empty() || text.size() >= terminated.size() || text.find('\0') != std::string_view::npos)
    return false;
  std::memcpy(terminated.data(), text.data(), text.size());
  return inet_pton(family, terminated.data(), out) == 1;
}

bool Parses(int family, std::string_view text) {
  unsigned char address[16];
  return Parses(family, text, address);
}

}  // namespace

bool IsIpv4Address(std::string_view text) { return Parses(AF_INET, text); }

bool IsIpv6Address(std::string_view text) { return Parses(AF_INET6, text); }

bool IsIpAddress(std::string_view text) { return IsIpv4Address(text) || IsIpv6Address(text); }

std::optional<IpBytes> ParseIpAddress(std::string_view text) {
  IpBytes out;
  if (Parses(AF_INET6, text, out.bytes.data())) return out;
  if (!Parses(AF_INET, text, out.bytes.data() + 12)) return std::nullopt;
  out.bytes[10] = out.bytes[11] = 0xff;
  out.ipv4 = true;
  return out;
}

}  // namespace platform::http
