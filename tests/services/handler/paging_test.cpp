/*
 * Checks with fixed tables how a page number is taken from a query string and how many pages a
 * number of items fills.
 */
#include "internal/services/handler/paging.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace blog::handler {
namespace {

// The whole name must match, so "pages=3" counts as no parameter. That gives page 1, as "page=1"
// does, and only `named` tells them apart. The first "page" decides even when a later one is junk.
TEST(RequestedPage, FirstPageParameterDecides) {
  struct Case {
    std::string query;
    std::optional<std::size_t> page;
    bool named;
  };
  for (const Case& c : std::vector<Case>{
           {"", 1, false},
           {"pages=3&x=1", 1, false},
           {"page=3", 3, true},
           {"x=1&page=007&page=junk", 7, true},
           {"page=1", 1, true},
           {"page=0", std::nullopt, false},
           {"page=", std::nullopt, false},
           {"page", std::nullopt, false},
           {"page=-2", std::nullopt, false},
           {"page=+2", std::nullopt, false},
           {"page=2.0", std::nullopt, false},
           {"page=99999999999999999999", std::nullopt, false},
       }) {
    auto got = RequestedPage(c.query);
    // Stops the test on a mismatch, so c.page has a value whenever it is dereferenced below.
    ASSERT_EQ(got.has_value(), c.page.has_value()) << c.query;
    if (got) {
      EXPECT_EQ(got->page, *c.page) << c.query;
      EXPECT_EQ(got->named, c.named) << c.query;
    }
  }
  // Rounds up, with at least one page even for no items.
  EXPECT_EQ(PageCount(0, 10), 1u);
  EXPECT_EQ(PageCount(10, 10), 1u);
  EXPECT_EQ(PageCount(11, 10), 2u);
}

}  // namespace
}  // namespace blog::handler
