#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::form {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Decodes one component of an application/x-www-form-urlencoded text: "+" is a blank and
// "%" with two hexadecimal digits is that byte. A "%" without two digits after it stays as
// written, as the format's own parsing rules have it.
std::string DecodeComponent(std::string_view s);

// The pairs of a query string or URL-encoded body, in order. Empty pieces between "&" are
// skipped; a piece without "=" is a key with the empty value.
Pairs ParseUrlEncoded(std::string_view text);

// Folds square brackets in a decoded key: "[]" is dropped and "[name]" becomes ".name", so
// "tag[]" reads "tag" and "a[b]" reads "a.b". A "[" without a closing "]" stays as written.
std::string FoldBrackets(std::string_view key);

}  // namespace platform::form
