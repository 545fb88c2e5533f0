/*
 * Turns a C calendar time into a template record, and prints such a record through a percent-style
 * layout read once from left to right.
 */
#include "internal/platform/template/datetime.hpp"

namespace platform::tmpl {

Value DateTime(const std::tm& t) {
  // std::tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes 2024
  // and 1.
  return Value::Record(kDateTimeRecord, {{"Year", t.tm_year + 1900},
                                         {"Month", t.tm_mon + 1},
                                         {"Day", t.tm_mday},
                                         {"Hour", t.tm_hour},
                                         {"Minute", t.tm_min},
                                         {"Second", t.tm_sec}});
}

Result<std::string> FormatDateTime(const Value& dateTime, std::string_view layout) {
  // A field missing from the record reads as 0, so "%H" then prints "00".
  auto field = [&](std::string_view name) {
    const Value* v = dateTime.Find(name);
    return v ? v->AsInt() : 0;
  };
  auto two = [](std::string& out, std::int64_t n) {
    if (n < 10) out += '0';
    out += std::to_string(n);
  };
  std::string out;
  for (std::size_t i = 0; i < layout.size(); ++i) {
    if (layout[i] != '%') {
      out += layout[i];
      continue;
    }
    // Steps onto the letter after "%" and checks the end before that letter is read.
    if (++i == layout.size()) return Fail(Error("date format ends with a lone %"));
    switch (layout[i]) {
      case 'Y':
        out += std::to_string(field("Year"));
        break;
      case 'm':
        two(out, field("Month"));
        break;
      case 'd':
        two(out, field("Day"));
        break;
      case 'H':
        two(out, field("Hour"));
        break;
      case 'M':
        two(out, field("Minute"));
        break;
      case 'S':
        two(out, field("Second"));
        break;
      case '%':
        out += '%';
        break;
      default:
        // An error discards the text built so far.
        return Fail(Error(std::string("unknown date format %") + layout[i]));
    }
  }
  return out;
}

}  // namespace platform::tmpl
