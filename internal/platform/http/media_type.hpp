#pragma once

#include <string>
#include <string_view>

namespace platform::http {

// The media type registered for the file name's extension; "" when it has none we know.
std::string_view MediaTypeByExtension(std::string_view fileName);

// The media type that the WHATWG "MIME Sniffing" rules for an unknown type (scriptable
// context) find in the first bytes of a resource (at most 1445 are looked at).
std::string SniffMediaType(std::string_view head);

}  // namespace platform::http
