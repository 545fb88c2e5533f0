/*
 * Decides whether an address is public by comparing it with a table of ranges that are not. IPv4
 * and IPv6 share the table and the comparison, because IPv4 addresses arrive mapped into 16 bytes.
 * An address that matches no range counts as public.
 */
#include "internal/platform/http_client/public_address.hpp"

#include <algorithm>
#include <cstdint>

namespace platform::http_client {

namespace {

// Just the first `bits` bits of `prefix` count.
struct Range {
  std::array<unsigned char, 16> prefix;
  int bits;
};

bool InRange(const AddressBytes& address, const Range& range) {
  for (int bit = 0; bit < range.bits; ++bit) {
    const int byte = bit / 8;
    const unsigned char mask = static_cast<unsigned char>(0x80u >> (bit % 8));
    if ((address[byte] & mask) != (range.prefix[byte] & mask)) return false;
  }
  return true;
}

// An IPv4 range as mapped into IPv6.
constexpr Range V4(unsigned char a, unsigned char b, unsigned char c, int bits) {
  // The 96 bits before the IPv4 part are compared too, so these ranges match mapped addresses and
  // no other IPv6 ones.
  return {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, a, b, c, 0}, 96 + bits};
}

constexpr Range kNotPublic[] = {
    V4(0, 0, 0, 8),                                           // "this network"
    V4(10, 0, 0, 8),                                          // private
    V4(100, 64, 0, 10),                                       // shared address space
    V4(127, 0, 0, 8),                                         // loopback
    V4(169, 254, 0, 16),                                      // link-local
    V4(172, 16, 0, 12),                                       // private
    V4(192, 0, 0, 24),                                        // protocol assignments
    V4(192, 0, 2, 24),                                        // documentation
    V4(192, 168, 0, 16),                                      // private
    V4(198, 18, 0, 15),                                       // benchmarking
    V4(198, 51, 100, 24),                                     // documentation
    V4(203, 0, 113, 24),                                      // documentation
    V4(224, 0, 0, 4),                                         // multicast
    V4(240, 0, 0, 4),                                         // reserved, broadcast
    {{}, 128},                                                // unspecified
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128},  // loopback
    {{0, 0x64, 0xff, 0x9b}, 96},     // IPv4/IPv6 translation: the IPv4 address decides
    {{0xfc}, 7},                     // unique local
    {{0xfe, 0x80}, 10},              // link-local
    {{0xfe, 0xc0}, 10},              // site-local, deprecated
    {{0xff}, 8},                     // multicast
    {{0x20, 0x01, 0x0d, 0xb8}, 32},  // documentation
};

}  // namespace

bool IsPublicAddress(const AddressBytes& address) {
  return std::ranges::none_of(kNotPublic, [&](const Range& r) { return InRange(address, r); });
}

}  // namespace platform::http_client
