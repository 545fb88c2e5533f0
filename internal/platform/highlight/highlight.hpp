#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::highlight {

// The plain text `code` as escaped HTML in which keywords, strings, comments, numbers and the
// like are wrapped in <span class="hl-KIND">. The language is a name or a usual short form
// ("cpp", "ts", "sh", "yml"). None when the language is unknown or the code is not UTF-8.
// Safe to call from many threads: each call has a highlighter of its own, up to one per core.
std::optional<std::string> Code(std::string_view language, std::string_view code);

}  // namespace platform::highlight
