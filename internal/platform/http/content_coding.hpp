#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "internal/platform/compress/encoding.hpp"
#include "internal/platform/http/headers.hpp"
#include "internal/platform/http/response.hpp"

namespace platform::http {

// Smaller bodies gain too little from compression to be worth it.
inline constexpr std::size_t kMinCompressedSize = 1024;

// Text formats, which compress well: text/*, JSON, JavaScript, XML and SVG (the parameters
// after ";" do not matter).
bool IsCompressibleType(std::string_view contentType);

// The coding to send: of the `offered` ones (in the server's order of preference), the one
// the request's Accept-Encoding weighs highest, ties going to the earlier one; identity when
// the request has no Accept-Encoding, accepts none of them, or weighs identity higher.
// Unknown codings, and elements with a malformed weight, are ignored.
compress::Encoding ChooseEncoding(const Headers& request,
                                  std::span<const compress::Encoding> offered);

// Whether the response's Vary names Accept-Encoding (or is "*").
bool VariesOnAcceptEncoding(const Response& res);

// Adds "Accept-Encoding" to the response's Vary, keeping what it already names.
void VaryOnAcceptEncoding(Response& res);

}  // namespace platform::http
