#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "internal/interfaces/env.hpp"
#include "internal/models/article.hpp"
#include "internal/models/tag.hpp"
#include "internal/platform/value/value.hpp"

namespace blog::handler {

// The author that feeds and structured data name: SITE_AUTHOR, or the site title without one.
std::string SiteAuthor(const IEnv& env);

// The page-data key "head": what the layout's <head> shows beside the fixed keys (its own
// title, the canonical address, the feeds, Open Graph, the card and the structured data).
// Whatever needs an absolute address is left out without SITE_URL. `page` is the page of a
// paged list, 1 for the first.
inline constexpr std::string_view kHeadKey = "head";

platform::Value MainPageHead(const IEnv& env, std::size_t page);
platform::Value TagPageHead(const IEnv& env, const models::Tag& tag, std::size_t page);
// `comments` go into the structured data as its "comment" when there are any.
platform::Value ArticlePageHead(const IEnv& env, const models::Article& article,
                                const std::vector<models::Tag>& tags,
                                platform::Value::List comments = {});

// The error pages show only a title of their own.
platform::Value ErrorPageHead(std::string_view pageTitle);

}  // namespace blog::handler
