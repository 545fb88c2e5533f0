#pragma once

#include <string_view>

namespace platform::form {

// True when value is an absolute address ("scheme:..." with a sound authority and path) or an
// absolute path ("/..."), ignoring any fragment; "*" also passes. Queries are not examined.
bool IsURI(std::string_view value);

}  // namespace platform::form
