/*
 * Reduces an address to one spelling, so that a stored address and an incoming request can be
 * compared as plain strings. Key only cuts an address into its raw path and query; RequestKey does
 * all the normalising for both. The cut comes before percent-decoding, so an escaped "?" or "#"
 * stays part of the path.
 */
#include "internal/helpers/old_address/old_address.hpp"

#include "internal/platform/text/ascii.hpp"
#include "internal/platform/text/percent.hpp"
#include "internal/platform/text/utf8.hpp"

namespace blog::old_address {

namespace {

constexpr std::size_t kLongest = 255;

// "p=123" or "page_id=7" among the query's pairs, as "?p=123".
std::string NumberQuery(std::string_view query) {
  // The first pair with a number wins and keeps its own name: "a=1&page_id=7&p=3" gives
  // "?page_id=7".
  while (!query.empty()) {
    const std::size_t amp = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, amp);
    query.remove_prefix(std::min(amp + 1, query.size()));
    for (std::string_view name : {"p=", "page_id="}) {
      if (!pair.starts_with(name)) continue;
      const std::string_view number = pair.substr(name.size());
      if (!number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos)
        return "?" + std::string(pair);
    }
  }
  return {};
}

}  // namespace

std::optional<std::string> RequestKey(std::string_view rawPath, std::string_view rawQuery) {
  auto path = platform::text::PercentDecode(rawPath, platform::text::Plus::Kept,
                                            platform::text::BadEscape::Fails);
  if (!path) return std::nullopt;
  std::string key = platform::text::LowerAscii(*path);
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  if (key.empty() || key.front() != '/') key.insert(key.begin(), '/');
  if (const std::string number = NumberQuery(rawQuery); !number.empty()) {
    // A number counts only on the root path, so "/news/?p=5" has no key.
    if (key != "/") return std::nullopt;
    key += number;
  }
  // Counted in characters, so a Cyrillic path may take more bytes than this.
  if (platform::text::CountCharacters(key) > kLongest) return std::nullopt;
  return key;
}

std::optional<std::string> Key(std::string_view address) {
  if (const std::size_t scheme = address.find("://"); scheme != std::string_view::npos) {
    // A host followed directly by "?p=5" leaves an empty path, which RequestKey turns into "/".
    const std::size_t path = address.find_first_of("/?#", scheme + 3);
    address = path == std::string_view::npos ? std::string_view("/") : address.substr(path);
  }
  // The fragment is cut first, so that a "?" inside it is not taken for the start of a query.
  address = address.substr(0, std::min(address.find('#'), address.size()));
  const std::size_t question = std::min(address.find('?'), address.size());
  const std::string_view query = address.substr(std::min(question + 1, address.size()));
  return RequestKey(address.substr(0, question), query);
}

}  // namespace blog::old_address
