#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"
#include "internal/platform/value/value.hpp"

namespace platform::tmpl {

inline constexpr std::string_view kDateTimeRecord = "DateTime";

// A date-time value for templates: a record with the fields Year, Month (1-12), Day, Hour,
// Minute and Second, and the method Format (see FormatDateTime).
Value DateTime(const std::tm& t);

// `{{ now.Format "%d.%m.%Y" }}`: %Y year, %m month, %d day, %H hour, %M minute, %S second
// (all but the year two digits wide), %% a percent sign; other text is copied.
Result<std::string> FormatDateTime(const Value& dateTime, std::string_view layout);

}  // namespace platform::tmpl
