#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::form {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The pairs of a query string or URL-encoded body, in order, each side percent-decoded with "+"
// as a blank (a "%" without two hexadecimal digits stays as written). Empty pieces between "&" are
// skipped; a piece without "=" is a key with the empty value.
Pairs ParseUrlEncoded(std::string_view text);

// Folds square brackets in a decoded key: "[]" is dropped and "[name]" becomes ".name", so
// "tag[]" reads "tag" and "a[b]" reads "a.b". A "[" without a closing "]" stays as written.
std::string FoldBrackets(std::string_view key);

}  // namespace platform::form
