#pragma once

#include <span>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/form/schema.hpp"

namespace platform::form {

// The readers of the two bodies filled by field names; see Decode.
Error DecodeJson(std::string_view body, std::span<const BoundField> fields);
Error DecodeXml(std::string_view body, std::span<const BoundField> fields);

}  // namespace platform::form
