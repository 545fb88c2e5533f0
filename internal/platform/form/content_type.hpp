#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::form {

enum class BodyKind { Json, UrlEncoded, Multipart, Xml, Unsupported };

// Lower-cases a Content-Type and folds a structured-syntax suffix into the subtype:
// "application/vnd.x+json; q=1" becomes "application/json". A ";" before the "+" cuts the
// type there instead, so a "+" inside a parameter changes nothing.
std::string NormaliseContentType(std::string_view contentType);

// How a body of this Content-Type is read, judged by the prefix of the normalised type.
BodyKind ClassifyContentType(std::string_view contentType);

// A parameter of a Content-Type header ("boundary" of "multipart/form-data; boundary=x"),
// unquoted, its name compared ignoring case; nullopt when absent or malformed.
std::optional<std::string> ContentTypeParam(std::string_view contentType, std::string_view name);

}  // namespace platform::form
