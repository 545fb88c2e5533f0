#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"
#include "internal/platform/form/urlencoded.hpp"

namespace platform::form {

// The plain parts of a multipart/form-data body, name and content in body order, names as
// sent. Parts carrying a file name and parts without a form-data name are skipped. Lines may
// end in CRLF or, consistently through the body, in a bare LF. A body without the boundary
// parameter, without a first boundary line or without its closing boundary is an error.
Result<Pairs> ParseMultipart(std::string_view contentType, std::string_view body);

// A file part of a multipart/form-data body: its form-data name, the file name as the client
// sent it, and its content, which points into the body.
struct FilePart {
  std::string name;
  std::string fileName;
  std::string_view content;
};

// The file parts, in body order, by the same rules as ParseMultipart.
Result<std::vector<FilePart>> ParseMultipartFiles(std::string_view contentType,
                                                  std::string_view body);

}  // namespace platform::form
