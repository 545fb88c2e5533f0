#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "internal/platform/error/error.hpp"
#include "internal/platform/http/context.hpp"
#include "internal/platform/value/value.hpp"
#include "internal/services/handler/errors.hpp"

namespace blog::handler {

// What "?page=" asks of a paged list.
struct PageRequest {
  std::size_t page = 1;
  bool named = false;  // the query names the page (so "?page=1" can go to the plain address)
};

// The page named by the query's first "page" parameter; 1 when there is none. A value that is
// not a whole number from 1 up (empty, 0, signed, escaped, too big) is nullopt: no such page.
std::optional<PageRequest> RequestedPage(std::string_view rawQuery);

// The page a request for a paged list asks for, `size` items a page (0: no paging, always
// page 1). A page that cannot exist is the not-found error; "?page=1" is answered here with a
// redirect to the plain address, and gives nullopt.
platform::Result<std::optional<std::size_t>> PageToServe(platform::http::Context& c,
                                                         std::size_t size);

// The number of pages of `count` items, `size` a page; an empty list still has its first page.
std::size_t PageCount(std::size_t count, std::size_t size);

// The address of page `page` of the list at `path`: the plain address for the first.
std::string PageAddress(std::string_view path, std::size_t page);

// The page-data key "pager": the links to the newer and the older page (empty at either end),
// the page's number, the number of pages and the number of items in all of them.
inline constexpr std::string_view kPagerKey = "pager";
platform::Value Pager(std::string_view path, std::size_t page, std::size_t pages,
                      std::size_t total);

// Items [(page-1)*size, page*size) of the list, in place.
template <class T>
void KeepPage(std::vector<T>& items, std::size_t page, std::size_t size) {
  const std::size_t from = std::min(items.size(), (page - 1) * size);
  items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(from));
  if (items.size() > size) items.resize(size);
}

// How a list was cut to one page.
struct PageCut {
  std::size_t pages = 1;
  std::size_t total = 0;  // items in all the pages
};

// Keeps page `page` of `items` (all of them when `size` is 0); a page past the end is the
// not-found error.
template <class T>
platform::Result<PageCut> CutPage(std::vector<T>& items, std::size_t page, std::size_t size) {
  const PageCut cut{size > 0 ? PageCount(items.size(), size) : 1, items.size()};
  if (page > cut.pages) return platform::Fail(NotFound());
  if (size > 0) KeepPage(items, page, size);
  return cut;
}

}  // namespace blog::handler
