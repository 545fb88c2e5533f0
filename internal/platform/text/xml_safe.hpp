#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// Text that XML 1.0 can carry: control characters other than tab, line feed and carriage
// return are dropped, and bytes that are no UTF-8 (and the non-characters U+FFFE and U+FFFF)
// become U+FFFD, so that one stored stray byte cannot make a whole feed unreadable, nor send
// bytes that are no text in an HTML page.
std::string XmlSafe(std::string_view s);
// The same in place, with neither a copy nor an allocation when `s` is clean already.
void MakeXmlSafe(std::string& s);

}  // namespace platform::text
