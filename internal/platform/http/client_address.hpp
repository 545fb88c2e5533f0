#pragma once

#include <string_view>

#include "internal/platform/http/headers.hpp"

namespace platform::http {

// The address of the client that sent a request whose connection comes from `peer`.
//
// When `peer` is `trustedProxy`, it is the last element of X-Forwarded-For, every field of
// that name read as one comma-separated list: the element that proxy appended, the ones
// before it being the client's own word. Anything else gives `peer`: another peer, no
// trusted proxy, no element, or a last element that is no IPv4 or IPv6 address (a port,
// brackets, a name), since that is not what the proxy wrote.
//
// The result views `peer` or a value of `headers`.
std::string_view ClientAddress(std::string_view peer, const Headers& headers,
                               std::string_view trustedProxy);

}  // namespace platform::http
