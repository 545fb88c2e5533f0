/*
 * Decides whether a request head delimits its message clearly, and rewrites request targets for
 * routing. The framing check finds the last transfer coding over all field lines first and then
 * counts the Host fields; the target is handled apart from that, as plain text. No state is kept
 * between calls.
 */
#include "internal/platform/http/framing.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

#include "internal/platform/text/ascii.hpp"

namespace platform::http {

namespace {

// The last coding of the Transfer-Encoding list, over all its field lines ("" for an empty
// list); nullopt when the request has no such field.
std::optional<std::string_view> FinalCoding(const Headers& fields) {
  std::optional<std::string_view> last;
  for (const auto& [name, value] : fields.Fields()) {
    if (!text::EqualsIgnoreCase(name, "Transfer-Encoding")) continue;
    // An empty field value still counts as a coding list: "" then fails the comparison with
    // "chunked", where nullopt would skip it.
    if (!last) last = "";
    std::string_view rest = value;
    while (!rest.empty()) {
      std::size_t comma = rest.find(',');
      std::string_view coding = text::TrimBlanks(rest.substr(0, comma));
      // Empty list elements are skipped, so "gzip, chunked, ," still ends in "chunked".
      if (!coding.empty()) last = coding;
      rest = comma == rest.npos ? std::string_view() : rest.substr(comma + 1);
    }
  }
  return last;
}

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool SoundFraming(const Headers& fields, bool http11) {
  std::optional<std::string_view> coding = FinalCoding(fields);
  if (coding && !text::EqualsIgnoreCase(*coding, "chunked")) return false;
  auto hosts = std::count_if(fields.Fields().begin(), fields.Fields().end(),
                             [](const auto& f) { return text::EqualsIgnoreCase(f.first, "Host"); });
  return hosts == 1 || (hosts == 0 && !http11);
}

std::string OriginForm(std::string_view target) {
  std::size_t schemeEnd = target.find("://");
  if (schemeEnd == target.npos || schemeEnd == 0 ||
      !std::isalpha(static_cast<unsigned char>(target.front())) ||
      !std::all_of(target.begin(), target.begin() + schemeEnd, IsSchemeChar)) {
    return std::string(target);
  }
  std::string_view rest = target.substr(schemeEnd + 3);
  std::size_t pathStart = rest.find_first_of("/?#");
  if (pathStart == rest.npos) return "/";
  rest.remove_prefix(pathStart);
  if (rest.front() == '/') return std::string(rest);
  return "/" + std::string(rest);
}

}  // namespace platform::http
