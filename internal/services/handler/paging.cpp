/*
 * Turns the raw query of a paged list into a page number, and page numbers back into addresses and
 * pager data. PageToServe relies on RequestedPage for the parsing and settles the redirect and
 * not-found cases before a handler loads anything. The upper bound is not known here, so a page
 * past the end passes and is caught by CutPage.
 */
#include "internal/services/handler/paging.hpp"

#include <charconv>

namespace blog::handler {

platform::Result<std::optional<std::size_t>> PageToServe(platform::http::Context& c,
                                                         std::size_t size) {
  // With paging off the query is not even parsed, so "?page=abc" also serves page 1.
  if (size == 0) return std::optional<std::size_t>(1);
  auto asked = RequestedPage(c.RawQuery());
  if (!asked) return platform::Fail(NotFound());
  if (asked->named && asked->page == 1) {
    c.Redirect(c.RawPath());
    return std::optional<std::size_t>();
  }
  return std::optional<std::size_t>(asked->page);
}

std::optional<PageRequest> RequestedPage(std::string_view query) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) != "page") continue;
    const std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    std::size_t page = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), page);
    // The end check refuses trailing characters such as "2x"; from_chars itself refuses "+2", and
    // nothing is percent-decoded first.
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || page == 0) {
      return std::nullopt;
    }
    return PageRequest{page, true};
  }
  return PageRequest{};
}

std::size_t PageCount(std::size_t count, std::size_t size) {
  // Rounds up: 21 items at 10 a page give 30 / 10 = 3. A non-empty list needs a size above 0.
  return count == 0 ? 1 : (count + size - 1) / size;
}

std::string PageAddress(std::string_view path, std::size_t page) {
  std::string out(path);
  if (page > 1) out += "?page=" + std::to_string(page);
  return out;
}

platform::Value Pager(std::string_view path, std::size_t page, std::size_t pages,
                      std::size_t total) {
  return platform::Value::Map{
      {"newer", page > 1 ? PageAddress(path, page - 1) : std::string()},
      {"older", page < pages ? PageAddress(path, page + 1) : std::string()},
      {"page", static_cast<std::int64_t>(page)},
      {"pages", static_cast<std::int64_t>(pages)},
      {"total", static_cast<std::int64_t>(total)},
  };
}

}  // namespace blog::handler
