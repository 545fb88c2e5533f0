/*
 * Reads a list of addresses and ranges and tests addresses against it. Parse turns each entry into
 * 16 bytes and a number of leading bits, so that Contains can treat both address families with the
 * one comparison in SameLeadingBits. The first bad entry ends Parse with an error, and no partial
 * list is returned.
 */
#include "internal/platform/http/address_list.hpp"

#include <optional>
#include <string>

#include "internal/platform/http/ip_address.hpp"

namespace platform::http {

namespace {

using Bytes = std::array<unsigned char, 16>;

// Twelve bits compare the first byte under 0xff and the second under 0xf0; 0 bits match any
// address. `bits` may be 128 at most, or the loop would leave the arrays.
bool SameLeadingBits(const Bytes& a, const Bytes& b, int bits) {
  for (int i = 0; bits > 0; ++i, bits -= 8) {
    const unsigned mask = bits >= 8 ? 0xffu : (0xffu << (8 - bits)) & 0xffu;
    if ((a[i] & mask) != (b[i] & mask)) return false;
  }
  return true;
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "0" to `most` in decimal digits, without sign or leading zero.
std::optional<int> ParsePrefix(std::string_view text, int most) {
  // At most three digits get through, so `n` cannot overflow below.
  if (text.empty() || text.size() > 3 || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n > most) return std::nullopt;
  return n;
}

}  // namespace

platform::Result<AddressList> AddressList::Parse(std::string_view text) {
  AddressList list;
  if (TrimBlanks(text).empty()) return list;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // After the last comma `comma` is npos, and the length is still large enough for substr to
    // take the rest.
    const std::string_view entry = TrimBlanks(text.substr(start, comma - start));
    const std::size_t slash = entry.find('/');
    std::optional<IpBytes> address = ParseIpAddress(entry.substr(0, slash));
    std::optional<int> prefix;
    if (address) {
      const int most = address->ipv4 ? 32 : 128;
      prefix = slash == std::string_view::npos ? most : ParsePrefix(entry.substr(slash + 1), most);
    }
    if (!prefix) {
      return platform::Fail(platform::Error("want IPv4 or IPv6 addresses or CIDR ranges, got \"" +
                                            std::string(entry) + "\""));
    }
    list.ranges_.push_back({address->bytes, *prefix + (address->ipv4 ? 96 : 0)});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return list;
}

bool AddressList::Contains(std::string_view address) const {
  std::optional<IpBytes> parsed = ParseIpAddress(address);
  if (!parsed) return false;
  for (const Range& range : ranges_) {
    if (SameLeadingBits(parsed->bytes, range.bytes, range.prefix)) return true;
  }
  return false;
}

}  // namespace platform::http
