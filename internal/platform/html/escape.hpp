#pragma once

#include <string>
#include <string_view>

namespace platform::html {

// Appends `text` so that HTML shows it as it is, in element content and in quoted attribute
// values alike: "&", "<", ">", '"' and "'" become "&amp;", "&lt;", "&gt;", "&#34;" and "&#39;",
// and NUL, which a parser would drop, becomes U+FFFD.
void AppendEscaped(std::string& out, std::string_view text);

// Whether AppendEscaped would change any byte of `text`.
bool NeedsEscaping(std::string_view text);

}  // namespace platform::html
