#pragma once

#include <string>
#include <vector>

namespace blog::handler {

struct SitemapURL {
  std::string loc;      // absolute
  std::string lastmod;  // W3C date-time, or "" for none
};

// The addresses as a sitemaps.org 0.9 document.
std::string SitemapXml(const std::vector<SitemapURL>& urls);

}  // namespace blog::handler
