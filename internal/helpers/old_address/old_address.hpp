#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace blog::old_address {

// The key under which an address of another blog is kept and looked up: its path
// percent-decoded, ASCII letters lower-cased, without trailing slashes ("/" stays), and of its
// query only a post or page number ("/?p=123", "/?page_id=7"), the one query an old address
// may need. Scheme, host and fragment are dropped. nullopt for what no request can match: a
// bad escape, or a key longer than the table keeps (255 characters).
std::optional<std::string> Key(std::string_view address);

// The key of a request's raw path and query, as Key has it.
std::optional<std::string> RequestKey(std::string_view rawPath, std::string_view rawQuery);

}  // namespace blog::old_address
