#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "internal/platform/error/error.hpp"

namespace blog::datetime {

// A point in time in UTC with nanoseconds. Kept as whole seconds plus the nanoseconds within
// the second because a nanosecond count in 64 bits reaches only the years 1678 to 2261, while
// stored dates may be any four-digit year.
struct TimePoint {
  std::chrono::sys_seconds seconds;
  std::chrono::nanoseconds subsecond{0};  // 0 to 999'999'999

  friend auto operator<=>(const TimePoint&, const TimePoint&) = default;
};

// Reads "YYYY-MM-DD H:MM:SS" or "YYYY-MM-DD HH:MM:SS", optionally followed by a fraction of a
// second after "." or ",", as UTC. Anything else, including a day that its month lacks, fails
// with an error that quotes the text.
platform::Result<TimePoint> ParseDateTime(std::string_view text);

// True when a posted publication date names a day that exists, in one of the forms the
// database reads as a date ("2021-03-05", "2021-3-5", "2021/03/05", "20210305", an optional
// time after it): a day its month lacks, a month 13 or a zero day or month is no real day.
bool IsRealDay(std::string_view posted);

// The date in words: "5 марта 2021".
std::string FormatDateStr(TimePoint t);

// The date of a form field: "2021-03-05".
std::string FormatDateForm(TimePoint t);

// A stored time ("2021-03-05 09:30:00") as a datetime-local field shows it: "2021-03-05T09:30";
// a text that is no stored time as it is.
std::string FormatDateTimeForm(std::string_view stored);

// A posted publication time as the database would store it: a date alone ("2021-03-05") at
// 00:00:00, a date with a time ("2021-03-05T09:30" or "2021-03-05 09:30") to the second; any
// other text as it is.
std::string StoredPublishTime(std::string_view posted);

// The moment as RFC 3339 in UTC, to the second: "2021-03-05T10:00:00Z".
std::string FormatRfc3339(TimePoint t);

// The date in words read back ("5 марта 2021" gives "2021-03-05"), for machine-readable
// dates beside the words; empty for any other text.
std::string DateStrToForm(std::string_view words);

// The genitive month name for a two-digit month text ("03" gives "марта"); empty for any other
// text.
std::string_view getMonthStr(std::string_view month);

}  // namespace blog::datetime
