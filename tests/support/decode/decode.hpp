#pragma once

// Undoes a content coding with a decoder that is not ours: Debian's Python, with its gzip
// module and python3-brotli.
//
//   auto text = test_support::Decoded("br", reply.body);
//   ASSERT_TRUE(text) << text.error();

#include <expected>
#include <string>
#include <string_view>

namespace test_support {

// "gzip", "br" or "identity" (the bytes unchanged); the decoder's complaint when the bytes do
// not decode.
std::expected<std::string, std::string> Decoded(std::string_view encoding, std::string_view bytes);

}  // namespace test_support
