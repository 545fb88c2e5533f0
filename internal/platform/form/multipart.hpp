#pragma once

#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/form/urlencoded.hpp"

namespace platform::form {

// The plain parts of a multipart/form-data body, name and content in body order, names as
// sent. Parts carrying a file name and parts without a form-data name are skipped. Lines may
// end in CRLF or, consistently through the body, in a bare LF. A body without the boundary
// parameter, without a first boundary line or without its closing boundary is an error.
Result<Pairs> ParseMultipart(std::string_view contentType, std::string_view body);

}  // namespace platform::form
