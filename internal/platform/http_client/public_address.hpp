#pragma once

#include <array>

namespace platform::http_client {

// An IPv6 address, or an IPv4 one mapped into IPv6 (::ffff:a.b.c.d).
using AddressBytes = std::array<unsigned char, 16>;

// Whether the address is reachable on the public internet: not unspecified, loopback,
// private (RFC 1918, unique local), shared (100.64/10), link-local, multicast, reserved or
// broadcast, nor one of the IPv4 ranges kept for documentation and benchmarks.
bool IsPublicAddress(const AddressBytes& address);

}  // namespace platform::http_client
