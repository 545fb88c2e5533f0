#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"

namespace platform::http {

// A list of IPv4 and IPv6 addresses and CIDR ranges ("192.0.2.1", "10.0.0.0/8", "::1",
// "2001:db8::/32"), matched whatever the spelling of the address; an IPv4 address also matches
// as its IPv4-mapped IPv6 form and the other way round.
class AddressList {
 public:
  // Comma-separated entries, blanks around them ignored; "" is the empty list. An entry that is
  // no address or range (a name, a port, a prefix too long or with a sign) is an error quoting
  // it.
  static platform::Result<AddressList> Parse(std::string_view text);

  bool Empty() const { return ranges_.empty(); }
  // Whether `address` (an IPv4 or IPv6 address) is in the list; text that is no address never
  // is.
  bool Contains(std::string_view address) const;

 private:
  struct Range {
    std::array<unsigned char, 16> bytes;  // IPv4 as mapped into IPv6
    int prefix;                           // leading bits that must match, 0 to 128
  };

  std::vector<Range> ranges_;
};

}  // namespace platform::http
