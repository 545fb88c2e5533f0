#pragma once

#include <string>
#include <string_view>

#include "internal/platform/http/headers.hpp"

namespace platform::http {

// Whether a request head frames its message soundly beyond what the parser checks: a
// Transfer-Encoding must end in "chunked" (else the body's end is unknown and its bytes would
// be read as the next request), and an HTTP/1.1 request carries exactly one Host (no request
// carries two), whose value is a valid one.
bool SoundFraming(const Headers& fields, bool http11);

// Whether `value` is a valid Host field value (RFC 9110, 7.2): uri-host [":" port], where the
// host is a registered name (letters, digits, -._~!$&'()*+,;= and %XX escapes; it may be
// empty), which covers IPv4 addresses, or an IPv6 address in brackets, and the port is
// digits.
bool IsValidHost(std::string_view value);

// The target as the router reads it: an absolute-form target ("http://host/path?q") becomes
// its path and query ("/path?q"); any other form is kept.
std::string OriginForm(std::string_view target);

}  // namespace platform::http
