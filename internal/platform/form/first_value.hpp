#pragma once

#include <string>
#include <string_view>

namespace platform::form {

// The value of key as a form page reads a single control: its first occurrence in the raw
// query string; when that is missing or empty, its first occurrence in a URL-encoded body;
// when that is missing or empty too, its first plain part in a multipart body. Keys are
// compared exactly. The empty text when none of them has it (a body that does not parse has
// nothing to offer).
std::string FirstValue(std::string_view rawQuery, std::string_view contentType,
                       std::string_view body, std::string_view key);

}  // namespace platform::form
