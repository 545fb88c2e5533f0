#pragma once

#include <string>
#include <string_view>

namespace platform::media {

// A file name reduced to what an address may carry unescaped: the last path segment of what
// the client sent (either slash), without its extension, lower-cased, with ASCII letters and
// digits kept, runs of anything else turned into one "-", at most 64 characters. Empty when
// nothing is left.
std::string SafeName(std::string_view clientName);

}  // namespace platform::media
