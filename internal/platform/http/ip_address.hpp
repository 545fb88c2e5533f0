#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace platform::http {

// Whether `text` is an IPv4 address in dotted-decimal form ("192.0.2.1"): four numbers of at
// most 255, no leading zeros, nothing around them.
bool IsIpv4Address(std::string_view text);

// Whether `text` is an IPv6 address as RFC 4291 writes it ("2001:db8::1", "::ffff:192.0.2.1"),
// without brackets, zone or port.
bool IsIpv6Address(std::string_view text);

// Either of the two.
bool IsIpAddress(std::string_view text);

// An address as 16 bytes, IPv4 mapped into IPv6 (::ffff:a.b.c.d), so that every spelling of
// one address gives the same bytes.
struct IpBytes {
  std::array<unsigned char, 16> bytes{};
  bool ipv4 = false;
};
// The bytes of an IPv4 or IPv6 address as the two checks above accept it; nullopt otherwise.
std::optional<IpBytes> ParseIpAddress(std::string_view text);

}  // namespace platform::http
