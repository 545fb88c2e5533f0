#pragma once

#include <string>
#include <string_view>

namespace platform::words {

// The text a reader sees in a piece of HTML: every tag and comment becomes one blank, the
// contents of script and style elements go, and character references are decoded (one that
// is unknown or malformed stays as written).
std::string PlainText(std::string_view html);

}  // namespace platform::words
